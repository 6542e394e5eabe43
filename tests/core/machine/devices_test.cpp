// Every device a port can hold, read through the bus the way programs read
// them: paddles by timing the pot inputs, the keypad by driving a row, the
// motion devices by decoding their edges, the clocked pads by bit-banging
// their protocols, the light gun against the beam's position.
#include <gtest/gtest.h>

#include <vector>

#include "Cartridge.h"
#include "Console.h"
#include "Maria.h"
#include "Memory.h"
#include "Ports.h"
#include "Region.h"
#include "Riot.h"
#include "TestSupport.h"
#include "Tia.h"

namespace {

using test::console;

constexpr uint16_t INPT0 = 0x08, INPT1 = 0x09, INPT2 = 0x0A, INPT3 = 0x0B, INPT4 = 0x0C, INPT5 = 0x0D;

class DevicesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    console().ports.setOverride(0, Ports::AUTO);
    console().ports.setOverride(1, Ports::AUTO);
    console().maria.state.line_number = 0;
    console().state.cycle_counter = 0;
  }
  // Both ports get their devices as at a machine reset, then one frame begins.
  static void plug(Controller left, Controller right = Controller::Joystick) {
    console().memory.reset();
    console().cartridge.info = CartridgeInfo{};
    console().ports.setOverride(0, uint8_t(left));
    console().ports.setOverride(1, uint8_t(right));
    console().riot.resetPorts();
    at(1, 0);
    frame();
  }
  static void frame(const MachineInput& input = MachineInput{}) { console().riot.setInput(input); }
  static void feed(int port, const PortInput& input) { console().ports.setInput(port, input); }
  // The beam's place: a scanline (from 1) and Maria clocks into it.
  static void at(uint16_t line, uint32_t clock) {
    console().maria.state.line_number = line;
    console().state.cycle_counter = clock;
  }
  static uint8_t read(uint16_t address) { return console().memory.read(address); }
  static void write(uint16_t address, uint8_t value) { console().memory.write(address, value); }
  static bool high(uint16_t address) { return (read(address) & 0x80) != 0; }
};

// --- Choosing the device ------------------------------------------------------

TEST_F(DevicesTest, CartridgeBytesChooseTheDevicesUnlessThePlayerHas) {
  struct Case {
    uint8_t byte1, byte2;
    uint8_t override1, override2;
    Controller left, right;
    uint8_t save_device = 0;
  };
  const Case cases[] = {
      {1, 1, Ports::AUTO, Ports::AUTO, Controller::Joystick, Controller::Joystick},
      {3, 7, Ports::AUTO, Ports::AUTO, Controller::Paddles, Controller::Keypad},
      {0, 0, Ports::AUTO, Ports::AUTO, Controller::Joystick,
       Controller::Joystick},  // headerless, old headers
      {13, 200, Ports::AUTO, Ports::AUTO, Controller::Joystick, Controller::Joystick},
      {1, 10, Ports::AUTO, Ports::AUTO, Controller::Joystick, Controller::SaveKey},
      {1, 1, uint8_t(Controller::StMouse), Ports::AUTO, Controller::StMouse, Controller::Joystick},
      {3, 3, Ports::AUTO, uint8_t(Controller::None), Controller::Paddles, Controller::None},
      {3, 3, 99, Ports::AUTO, Controller::Paddles, Controller::Paddles},  // an unknown choice is Auto
      {1, 1, Ports::AUTO, Ports::AUTO, Controller::Joystick, Controller::SaveKey, CART_SAVE_SAVEKEY},
      {1, 1, Ports::AUTO, uint8_t(Controller::Joystick), Controller::Joystick, Controller::Joystick,
       CART_SAVE_SAVEKEY},
  };
  for (const Case& c : cases) {
    console().cartridge.info = CartridgeInfo{};
    console().cartridge.info.controller1 = c.byte1;
    console().cartridge.info.controller2 = c.byte2;
    console().cartridge.info.save_device = c.save_device;
    console().ports.setOverride(0, c.override1);
    console().ports.setOverride(1, c.override2);
    console().riot.resetPorts();
    EXPECT_EQ(console().ports.device(0), c.left) << int(c.byte1) << "/" << int(c.override1);
    EXPECT_EQ(console().ports.device(1), c.right) << int(c.byte2) << "/" << int(c.override2);
  }
}

TEST_F(DevicesTest, EmptySocketReadsIdle) {
  plug(Controller::None, Controller::None);
  frame(MachineInput{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(read(Riot::SWCHA), 0xFF);
  for (uint16_t address = INPT0; address <= INPT3; ++address) EXPECT_FALSE(high(address));
  EXPECT_TRUE(high(INPT4));
  EXPECT_TRUE(high(INPT5));
}

TEST_F(DevicesTest, JoystickOf2600PullsTheTriggerInEitherMode) {
  for (bool two_button : {false, true}) {
    SCOPED_TRACE(two_button ? "two-button mode" : "one-button mode");
    plug(Controller::Joystick2600, Controller::Joystick2600);
    write(Riot::CTLSWB, 0x14);
    write(Riot::SWCHB, two_button ? 0x00 : 0x14);
    MachineInput input{};
    input[J1_FIRE1] = 1;
    input[J2_FIRE2] = 1;
    frame(input);
    EXPECT_FALSE(high(INPT4));
    EXPECT_FALSE(high(INPT5));
    for (uint16_t address = INPT0; address <= INPT3; ++address)
      EXPECT_FALSE(high(address)) << "no pot line: " << address;
  }
}

// --- Paddles --------------------------------------------------------------------

// Lines from the dump's release until the pot input turns high; -1 if never in a frame.
int linesToCharge(uint16_t address) {
  console().maria.state.line_number = 1;
  console().state.cycle_counter = 0;
  console().memory.write(Tia::VBLANK, 0x80);
  EXPECT_FALSE(console().memory.read(address) & 0x80) << "grounded while dumped";
  console().memory.write(Tia::VBLANK, 0x00);
  for (uint16_t line = 1; line <= 262; ++line) {
    console().maria.state.line_number = line;
    if (console().memory.read(address) & 0x80) return line - 1;
  }
  return -1;
}

TEST_F(DevicesTest, PaddlePositionSetsTheChargeTime) {
  plug(Controller::Paddles, Controller::Paddles);
  PortInput left, right;
  left.paddle[0] = 0;
  left.paddle[1] = 64;
  right.paddle[0] = 128;
  right.paddle[1] = 255;
  feed(0, left);
  feed(1, right);
  // 255 spans the usual 160 counts of the 64-cycle timer: 40960 Maria clocks, about 90 lines.
  EXPECT_EQ(linesToCharge(INPT0), 0);
  EXPECT_EQ(linesToCharge(INPT1), 23);
  EXPECT_EQ(linesToCharge(INPT2), 46);  // 45.1 lines: high from the 46th line read
  EXPECT_EQ(linesToCharge(INPT3), 90);
}

TEST_F(DevicesTest, PaddleButtonsPullTheirDirectionLines) {
  plug(Controller::Paddles, Controller::Paddles);
  struct Case {
    MachineKey key;
    uint8_t swcha;
  };
  const Case cases[] = {{J1_FIRE1, 0x7F}, {J1_FIRE2, 0xBF}, {J2_FIRE1, 0xF7}, {J2_FIRE2, 0xFB}};
  for (const Case& c : cases) {
    MachineInput input{};
    input[c.key] = 1;
    frame(input);
    EXPECT_EQ(read(Riot::SWCHA), c.swcha) << MACHINE_KEY_NAMES[c.key];
    EXPECT_TRUE(high(INPT4));
  }
}

// --- Keypad -------------------------------------------------------------------

TEST_F(DevicesTest, KeypadAnswersInTheSelectedRowOnly) {
  struct Case {
    int port;
    char key;
    uint8_t row_select;   // SWCHA with that port's row pins driven
    uint16_t low_column;  // the input that reads low
  };
  const Case cases[] = {
      {0, '1', 0xE0, INPT0}, {0, '5', 0xD0, INPT1}, {0, '9', 0xB0, INPT4}, {0, '*', 0x70, INPT0},
      {0, '#', 0x70, INPT4}, {1, '0', 0x07, INPT3}, {1, '3', 0x0E, INPT5}, {1, '7', 0x0B, INPT2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " on port " + std::to_string(c.port));
    plug(Controller::Keypad, Controller::Keypad);
    PortInput input;
    input.keypad = uint16_t(1u << (std::string(KEYPAD_KEY_NAMES).find(c.key)));
    feed(c.port, input);
    frame();
    const uint8_t outputs = c.port == 0 ? 0xF0 : 0x0F;
    write(Riot::CTLSWA, outputs);
    write(Riot::SWCHA, c.row_select | uint8_t(~outputs));
    const uint16_t columns[3] = {uint16_t(c.port == 0 ? INPT0 : INPT2), uint16_t(c.port == 0 ? INPT1 : INPT3),
                                 uint16_t(c.port == 0 ? INPT4 : INPT5)};
    for (uint16_t column : columns) EXPECT_EQ(high(column), column != c.low_column) << "column " << column;
    write(Riot::SWCHA, 0xFF);  // no row selected
    for (uint16_t column : columns)
      EXPECT_TRUE(high(column)) << "nothing held with no row driven: " << column;
  }
}

// --- Driving controller, trak-ball, mice ----------------------------------------

// The two-bit quadrature decode programs use: [high, low] stepping 00, 10, 11, 01 counts +1.
int quadratureStep(uint8_t before, uint8_t after) {
  static const int8_t TABLE[4][4] = {{0, -1, +1, 0}, {+1, 0, 0, -1}, {-1, 0, 0, +1}, {0, +1, -1, 0}};
  return TABLE[before][after];  // index = high * 2 + low
}

TEST_F(DevicesTest, DrivingControllerTurnsAStepAFrameWhileHeld) {
  plug(Controller::Driving, Controller::Driving);
  auto pair = [] { return uint8_t((read(Riot::SWCHA) >> 4) & 0x03); };  // bits 5 (high) and 4 (low)
  MachineInput right{};
  right[J1_RIGHT] = 1;
  MachineInput left{};
  left[J1_LEFT] = 1;
  int position = 0;
  uint8_t last = pair();
  auto turn = [&](const MachineInput& input, int frames) {
    for (int i = 0; i < frames; ++i) {
      frame(input);
      position += quadratureStep(last, pair());
      last = pair();
    }
  };
  turn(right, 8);
  EXPECT_EQ(position, 7) << "each frame's step shows from the next frame on";
  turn(left, 4);
  EXPECT_EQ(position, 7 + 1 - 3);
  EXPECT_EQ(read(Riot::SWCHA) & 0xC0, 0xC0) << "pins 3 and 4 unused";
}

struct MotionDecoder {
  Controller device;
  int port;
  // SWCHA bit numbers for each axis: [high, low] quadrature pairs, or [direction, motion] on the trak-ball.
  int x_bits[2], y_bits[2];
};

int bit(uint8_t value, int n) { return (value >> n) & 1; }

TEST_F(DevicesTest, MotionDevicesShowEveryStepAsAnEdgeAcrossTheFrame) {
  const MotionDecoder decoders[] = {
      {Controller::StMouse, 0, {5, 4}, {7, 6}},    {Controller::StMouse, 1, {1, 0}, {3, 2}},
      {Controller::AmigaMouse, 0, {5, 7}, {4, 6}}, {Controller::AmigaMouse, 1, {1, 3}, {0, 2}},
      {Controller::TrakBall, 0, {4, 5}, {6, 7}},   {Controller::TrakBall, 1, {0, 1}, {2, 3}},
  };
  for (const MotionDecoder& d : decoders) {
    SCOPED_TRACE(std::to_string(int(d.device)) + " on port " + std::to_string(d.port));
    plug(d.device, d.device);
    PortInput motion;
    motion.motion_x = 37;
    motion.motion_y = -21;
    feed(d.port, motion);
    frame();
    int x = 0, y = 0;
    uint8_t last = read(Riot::SWCHA);
    auto decode = [&](const int bits[2], uint8_t now) {
      if (d.device == Controller::TrakBall) {
        if (bit(now, bits[1]) == bit(last, bits[1])) return 0;
        return bit(now, bits[0]) ? 1 : -1;
      }
      return quadratureStep(uint8_t(bit(last, bits[0]) * 2 + bit(last, bits[1])),
                            uint8_t(bit(now, bits[0]) * 2 + bit(now, bits[1])));
    };
    auto sample = [&] {
      const uint8_t now = read(Riot::SWCHA);
      x += decode(d.x_bits, now);
      y += decode(d.y_bits, now);
      last = now;
    };
    // A program sampling four times a line, as the usual reading loops do.
    for (uint16_t line = 1; line <= 262; ++line) {
      for (uint32_t clock = 0; clock < 456; clock += 114) {
        at(line, clock);
        sample();
      }
    }
    at(1, 0);
    frame();  // the last step lands at the frame's end
    sample();
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, -21);
  }
}

TEST_F(DevicesTest, MouseButtonsAreLowWhilePressedAndHighOtherwise) {
  for (Controller mouse : {Controller::StMouse, Controller::AmigaMouse}) {
    plug(mouse, mouse);
    EXPECT_TRUE(high(INPT1)) << "right button idle";
    EXPECT_TRUE(high(INPT3));
    EXPECT_TRUE(high(INPT4)) << "left button idle";
    frame(MachineInput{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});  // J1 main fire, J2 second fire
    EXPECT_FALSE(high(INPT4));
    EXPECT_TRUE(high(INPT1));
    EXPECT_FALSE(high(INPT3));
    EXPECT_TRUE(high(INPT5));
  }
}

// --- Light gun ------------------------------------------------------------------

TEST_F(DevicesTest, LightGunSeesTheBeamPassItsBrightAimPoint) {
  for (TvSystem system : {TvSystem::Ntsc, TvSystem::Pal}) {
    SCOPED_TRACE(system == TvSystem::Pal ? "PAL" : "NTSC");
    console().region.reset(system);
    plug(Controller::LightGun);
    PortInput aim;
    aim.gun_x = 100;
    aim.gun_y = 50;
    feed(0, aim);
    frame();
    // Picture row 50 is 50 lines below the picture's first line.
    const uint16_t line = uint16_t(console().region.state.picture_window.top + 50);
    const int row = int(line - console().region.state.dma_window.top);
    const uint32_t pixel_clock = 456 - 320 + 100;
    console().maria.frameBuffer[row][100] = 0x0F;  // white
    struct Case {
      uint16_t line;
      uint32_t clock;
      bool sees;
    };
    const Case cases[] = {
        {line, pixel_clock + 2, true},
        {uint16_t(line + 1), pixel_clock + 4, true},
        {line, pixel_clock - 10, false},
        {line, pixel_clock + 47, true},
        {line, pixel_clock + 48, false},
        {uint16_t(line - 1), pixel_clock + 2, false},
        {uint16_t(line + 5), pixel_clock + 2, false},
    };
    for (const Case& c : cases) {
      at(c.line, c.clock);
      EXPECT_EQ(high(INPT4), !c.sees) << "line " << c.line << " clock " << c.clock;
    }
    console().maria.frameBuffer[row][100] = 0x02;  // a dark spot: no light
    at(line, pixel_clock + 2);
    EXPECT_TRUE(high(INPT4));

    EXPECT_EQ(read(Riot::SWCHA) & 0x10, 0x10);
    aim.gun_trigger = true;
    feed(0, aim);
    EXPECT_EQ(read(Riot::SWCHA) & 0x10, 0x00) << "the trigger pulls pin 1 low";
    console().maria.frameBuffer[row][100] = 0;
  }
  console().region.reset(TvSystem::Ntsc);
}

// --- SNES2Atari, Mega7800 ---------------------------------------------------------

// The 17 data bits of a SNES2Atari read on the left port, 1 = line high.
std::vector<int> readSnesPad() {
  std::vector<int> bits;
  console().memory.write(Riot::CTLSWA, 0x30);
  console().memory.write(Riot::SWCHA, 0x30);  // latch and clock high
  console().memory.write(Riot::SWCHA, 0x00);
  for (int i = 0; i < 16; ++i) {
    bits.push_back((console().memory.read(INPT4) & 0x80) ? 1 : 0);
    console().memory.write(Riot::SWCHA, 0x10);
    console().memory.write(Riot::SWCHA, 0x00);
  }
  bits.push_back((console().memory.read(INPT4) & 0x80) ? 1 : 0);
  console().memory.write(Riot::CTLSWA, 0x00);
  return bits;
}

TEST_F(DevicesTest, SnesPadShiftsItsButtonsOutUnderTheClock) {
  plug(Controller::Snes);
  PortInput pad;
  pad.pad_buttons = PAD_START | PAD_R | PAD_Y;
  feed(0, pad);
  MachineInput input{};
  input[J1_FIRE1] = 1;  // B
  input[J1_RIGHT] = 1;
  frame(input);
  //                            B  Y  Sl St U  D  L  R  A  X  L  R  id......  after
  const std::vector<int> want = {0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0};
  EXPECT_EQ(readSnesPad(), want);

  plug(Controller::Joystick);  // no adapter: the line stays high, so bit 17 is never low
  EXPECT_EQ(readSnesPad().back(), 1);
}

TEST_F(DevicesTest, Mega7800StepsThroughItsPairsOnPinTwo) {
  plug(Controller::Mega7800);
  PortInput pad;
  pad.pad_buttons = PAD_A | PAD_Z | PAD_MODE;
  feed(0, pad);
  MachineInput input{};
  input[J1_FIRE2] = 1;  // C
  input[J1_UP] = 1;
  frame(input);
  EXPECT_EQ(read(Riot::SWCHA) & 0xF0, 0xE0) << "the d-pad as a joystick before the sequence";

  console().memory.write(Riot::CTLSWA, 0x30);
  console().memory.write(Riot::SWCHA, 0x00);
  std::vector<int> pairs;  // pin 4 then pin 3 of each read, 1 = high
  for (int i = 0; i < 6; ++i) {
    console().memory.write(Riot::SWCHA, 0x00);
    const uint8_t value = read(Riot::SWCHA);
    pairs.push_back(value >> 7 & 1);
    pairs.push_back(value >> 6 & 1);
    console().memory.write(Riot::SWCHA, 0x20);
  }
  //                         type  conn  C B   St A  Y Z  Mo X
  const std::vector<int> want = {0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1};
  EXPECT_EQ(pairs, want);
  console().memory.write(Riot::CTLSWA, 0x00);
  EXPECT_EQ(read(Riot::SWCHA) & 0xF0, 0xE0);
}

}  // namespace
