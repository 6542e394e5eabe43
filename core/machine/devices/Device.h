// Device: what can sit in a joystick port, and the one interface through
// which the RIOT and TIA reads ask it for its lines.
//
// A port has nine pins. Pins 1-4 are RIOT port A lines (SWCHA bits 4-7 for
// the left port, 0-3 for the right), each an input or a console output as the
// direction register says; pins 5 and 9 are the TIA's pot inputs (INPT0/INPT1
// or INPT2/INPT3), charged through a resistance and read as high once charged;
// pin 6 is the trigger input (INPT4 or INPT5). SWCHB's port bit as an output
// at 0 puts the port in two-button mode, which changes how a two-button
// joystick wires its buttons.
#pragma once
#include <cstdint>
#include <string>

class Console;

// The numbers are those of the cartridge header's controller bytes.
enum class Controller : uint8_t {
  None = 0,
  Joystick = 1,  // two-button joystick (Pro-Line)
  LightGun = 2,
  Paddles = 3,
  TrakBall = 4,  // CX22 in trak-ball mode
  Joystick2600 = 5,
  Driving = 6,
  Keypad = 7,
  StMouse = 8,  // also the CX80 trak-ball
  AmigaMouse = 9,
  SaveKey = 10,   // the I2C EEPROM (SaveKey, AtariVox)
  Snes = 11,      // SNES pad through the SNES2Atari adapter
  Mega7800 = 12,  // Mega Drive pad through the Mega7800 adapter
};
constexpr int CONTROLLER_COUNT = 13;

// The devices' names for menus, settings files and the runner: "None",
// "Joystick", "Light gun", ... in Controller order.
extern const char* const CONTROLLER_NAMES[CONTROLLER_COUNT];
constexpr const char* AUTO_NAME = "Auto";

// Pins 1-4 as a nibble: bit 0 = pin 1 (up), bit 1 = pin 2 (down), bit 2 =
// pin 3 (left), bit 3 = pin 4 (right), in SWCHA's order.
constexpr uint8_t PIN1 = 0x01;
constexpr uint8_t PIN2 = 0x02;
constexpr uint8_t PIN3 = 0x04;
constexpr uint8_t PIN4 = 0x08;
constexpr uint8_t ALL_PINS = 0x0F;

// Keypad keys, bit n of PortInput::keypad: row by row, 1 2 3 / 4 5 6 / 7 8 9 / * 0 #.
constexpr int KEYPAD_KEY_COUNT = 12;
extern const char KEYPAD_KEY_NAMES[KEYPAD_KEY_COUNT + 1];  // "123456789*0#"

// Buttons of the SNES and Mega Drive pads beyond the two fire keys
// (PortInput::pad_buttons). The main fire key is B on both, the second fire
// key A on the SNES pad and C on the Mega Drive pad.
enum PadButton : uint16_t {
  PAD_A = 0x0001,
  PAD_B = 0x0002,
  PAD_C = 0x0004,
  PAD_X = 0x0008,
  PAD_Y = 0x0010,
  PAD_Z = 0x0020,
  PAD_L = 0x0040,
  PAD_R = 0x0080,
  PAD_START = 0x0100,
  PAD_SELECT = 0x0200,
  PAD_MODE = 0x0400,
};

// What the player does with a port's device in one frame, besides the
// joystick bytes of MachineInput (directions and the two fire keys, which
// every device also reads: buttons of paddles, mice, gun, pads).
struct PortInput {
  uint8_t paddle[2] = {0, 0};  // paddle positions, 0 (charges at once) to 255 (slowest)
  int16_t motion_x = 0;        // mouse, trak-ball and driving steps this frame; + is right
  int16_t motion_y = 0;        // + is down
  uint16_t keypad = 0;         // keys held, KEYPAD_KEY_NAMES order
  int16_t gun_x = -1;          // light gun aim, picture pixel 0-319; negative: off the screen
  int16_t gun_y = -1;          // picture row, from 0 at the picture's first line
  bool gun_trigger = false;
  uint16_t pad_buttons = 0;  // PadButton bits
};

// The joystick bytes of MachineInput for one port.
struct StickInput {
  uint8_t directions = 0;         // pins pulled low: PIN4 right, PIN3 left, PIN2 down, PIN1 up
  bool fire[2] = {false, false};  // [0] the main fire key (left button), [1] the second (right button)
};

// Motion devices: positions in steps, moved evenly across the frame so that
// programs sampling many times a frame see every edge.
struct MotionState {
  int32_t x = 0, y = 0;                     // position at the start of the frame
  int32_t step_x = 0, step_y = 0;           // steps to cover during this frame
  bool x_forward = true, y_forward = true;  // the way each axis last moved
};

// Clocked pads: the adapter's shift register or step count.
struct ClockedState {
  uint8_t last_pins = ALL_PINS;  // pins 1-4 as the console last drove them
  uint8_t step = 0;              // Mega7800: pin-2 rises since pin 1 went low
  uint32_t shift = 0xFFFFFFFF;   // SNES2Atari: line levels, bit 0 next
};

// Everything a port holds; plain data, so a save state can copy it whole.
struct PortState {
  Controller device = Controller::Joystick;
  StickInput stick;
  PortInput input;
  MotionState motion;
  ClockedState clocked;
};

// The console's side of a port at the moment of a read or a write.
struct PortBus {
  uint8_t driven = 0;          // pins 1-4 the console drives (direction register bits set)
  uint8_t level = ALL_PINS;    // the levels it drives them to
  uint8_t lines = ALL_PINS;    // pins 1-4 as they are: driven levels, else pulled high
  bool two_button = false;     // two-button mode: SWCHB's port bit an output at 0
  bool pots_dumped = false;    // the TIA grounds the pot inputs
  uint32_t since_release = 0;  // Maria clocks since the pot inputs were last released
  uint32_t frame_clock = 0;    // Maria clocks since this frame began
  uint32_t frame_length = 1;   // Maria clocks in a frame
  uint16_t line = 0;           // Maria's current scanline (from 1)
  uint32_t line_clock = 0;     // Maria clocks into that line
  // The console the port belongs to, for the devices that look past their
  // port: the light gun at the picture, the SaveKey at its EEPROM.
  Console* console = nullptr;
};

// One device kind. pins, pots and trigger only look; changed is told of every
// write that may move the console's pins.
struct DeviceOps {
  uint8_t (*pins)(const PortState&, const PortBus&);  // pins 1-4 the device leaves high (pulls the rest low)
  uint8_t (*pots)(const PortState&, const PortBus&);  // bit 0: pin 5's input reads high; bit 1: pin 9's
  bool (*trigger)(const PortState&, const PortBus&);  // pin 6 is high
  void (*changed)(PortState&, const PortBus&);        // nullptr: the device ignores the console's pins
};

// The device kinds, each in its own file.
namespace Devices {
extern const DeviceOps NONE;
extern const DeviceOps JOYSTICK;
extern const DeviceOps JOYSTICK_2600;
extern const DeviceOps PADDLES;
extern const DeviceOps DRIVING;
extern const DeviceOps KEYPAD;
extern const DeviceOps TRAK_BALL;
extern const DeviceOps ST_MOUSE;
extern const DeviceOps AMIGA_MOUSE;
extern const DeviceOps LIGHT_GUN;
extern const DeviceOps SAVE_KEY;
extern const DeviceOps SNES;
extern const DeviceOps MEGA7800;

// The ops of a kind; NONE for a number past the table.
const DeviceOps& of(Controller device);

// A name as CONTROLLER_NAMES or AUTO_NAME give it, or its number, read
// without regard to case, spaces or dashes ("lightgun", "Trak-ball", "3");
// choice gets the Controller number or autoChoice for "Auto". False for
// anything else.
bool parseChoice(const std::string& text, uint8_t autoChoice, uint8_t& choice);

// Helpers the devices share.
inline bool anyFire(const PortState& port) { return port.stick.fire[0] || port.stick.fire[1]; }
uint8_t allHigh(const PortState&, const PortBus&);
uint8_t noPots(const PortState&, const PortBus&);
bool triggerHigh(const PortState&, const PortBus&);
// A two-button joystick's buttons: the pot inputs in two-button mode, pin 6 otherwise.
uint8_t proLineButtons(const PortState& port, const PortBus& bus);
bool proLineTrigger(const PortState& port, const PortBus& bus);
// One button on pin 6, whatever the mode.
bool fireReleased(const PortState& port, const PortBus&);
}  // namespace Devices
