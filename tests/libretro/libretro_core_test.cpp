// The libretro core as a front end sees it: the built korvaxeon_libretro.so
// loaded with dlopen and driven through the retro_* functions only
// (LibretroHost), its pictures compared with the runner's --png of the same
// frame and input, its states, save memory, cheats and refusals checked
// through the same interface.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Archive.h"
#include "FileIo.h"
#include "LibretroHost.h"

namespace {

using test::host;

const std::string CARTS = KORVAXEON_CARTS_DIR;
constexpr uint16_t SYSTEM_RAM = 0x1800;  // where RETRO_MEMORY_SYSTEM_RAM starts in the console's memory
constexpr uint16_t VALUES = 0x2240;      // the device test cartridges' readings (carts/tests/readout.inc)

using test::Picture;
using test::readPng;

class LibretroCore : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvaxeon-libretro-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    host().system_folder = folder + "/system";
    ASSERT_EQ(mkdir(host().system_folder.c_str(), 0755), 0);
    std::string why;
    ASSERT_TRUE(host().open(KORVAXEON_LIBRETRO_CORE, why)) << why;
  }
  void TearDown() override {
    host().close();
    std::system(("rm -rf '" + folder + "'").c_str());
  }

  Picture runnerPicture(const std::string& cart, uint32_t frames, const std::string& options = "") {
    return test::runnerPicture(folder, cart, frames, options);
  }

  Picture corePicture() const { return {host().width, host().height, host().picture}; }

  std::vector<uint8_t> ram(uint16_t address, size_t count) const {
    const auto* memory = static_cast<const uint8_t*>(host().api.get_memory_data(RETRO_MEMORY_SYSTEM_RAM));
    return std::vector<uint8_t>(memory + (address - SYSTEM_RAM), memory + (address - SYSTEM_RAM) + count);
  }

  std::string folder;
};

using test::expectSamePicture;
using test::pictureHash;

// ---- Pictures and timing.

TEST_F(LibretroCore, ShowsTheRunnersPictureOfTheSameFrameAtTheConsolesRate) {
  struct Case {
    const char* cart;
    uint32_t frames;
    const char* region;  // the core option; the runner's --region
    bool bytes_only;     // the front end hands over the bytes and no path
    unsigned rows;
    double fps;
  };
  const Case cases[] = {
      {"busy.a78", 60, "auto", false, 224, 59.92}, {"pokey.a78", 90, "auto", true, 224, 59.92},
      {"pal.a78", 60, "auto", false, 274, 49.70},   // the PAL TV byte
      {"busy.a78", 45, "pal", false, 274, 49.70},   // the region option
      {"bank1.bin", 60, "auto", true, 224, 59.92},  // headerless, through the database
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cart) + " region " + c.region);
    host().options["korvaxeon_region"] = c.region;
    const std::string cart = CARTS + "/" + c.cart;
    ASSERT_TRUE(host().load(cart, true, !c.bytes_only));
    EXPECT_EQ(host().pixel_format, RETRO_PIXEL_FORMAT_RGB565);
    retro_system_av_info av{};
    host().api.get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 320u);
    EXPECT_EQ(av.geometry.base_height, c.rows);
    EXPECT_NEAR(av.timing.fps, c.fps, 0.01);
    // Two samples a line: the sound's own rate follows the frame's.
    EXPECT_NEAR(av.timing.sample_rate, av.timing.fps * 2 * (c.rows == 224 ? 262 : 313), 0.01);
    // The console's pixels on a 4:3 screen: a little wider than tall on both.
    EXPECT_NEAR(av.geometry.aspect_ratio, c.rows == 224 ? 1.224 : 1.214, 0.005);
    host().sound.clear();
    host().runFrames(c.frames);
    EXPECT_EQ(host().sound.size(), size_t(2) * c.frames * (c.rows == 224 ? 524 : 626));
    const std::string region = std::string(c.region) == "auto" ? "" : std::string("--region ") + c.region;
    expectSamePicture(corePicture(), runnerPicture(cart, c.frames, region));
    EXPECT_EQ(host().api.get_region(),
              c.rows == 224 ? unsigned(RETRO_REGION_NTSC) : unsigned(RETRO_REGION_PAL));
    host().api.unload_game();
  }
}

// ---- States.

struct Recording {
  std::vector<uint64_t> pictures;
  std::vector<int16_t> sound;
};

Recording record(uint32_t frames) {
  Recording out;
  host().sound.clear();
  for (uint32_t i = 0; i < frames; ++i) {
    host().runFrames(1);
    out.pictures.push_back(pictureHash({host().width, host().height, host().picture}));
  }
  out.sound = host().sound;
  return out;
}

TEST_F(LibretroCore, AStateTakenMidGameReplaysToTheSamePicturesAndSound) {
  const std::string cart = CARTS + "/pokey.a78";  // a POKEY and the TIA sounding
  ASSERT_TRUE(host().load(cart));
  host().runFrames(90);
  const std::vector<uint8_t> state = host().serialize();
  ASSERT_FALSE(state.empty());
  const Recording straight = record(60);
  EXPECT_EQ(host().api.serialize_size(), state.size()) << "the size is the same at every frame";

  // Rewind: the same instance goes back.
  ASSERT_TRUE(host().api.unserialize(state.data(), state.size()));
  const Recording rewound = record(60);
  EXPECT_EQ(rewound.pictures, straight.pictures);
  EXPECT_EQ(rewound.sound, straight.sound);

  // Run-ahead's second instance and netplay: a fresh core given the state.
  host().close();
  std::string why;
  ASSERT_TRUE(host().open(KORVAXEON_LIBRETRO_CORE, why)) << why;
  host().system_folder = folder + "/system";
  ASSERT_TRUE(host().load(cart));
  host().runFrames(3);
  ASSERT_TRUE(host().api.unserialize(state.data(), state.size()));
  const Recording elsewhere = record(60);
  EXPECT_EQ(elsewhere.pictures, straight.pictures);
  EXPECT_EQ(elsewhere.sound, straight.sound);
}

// The YM2151 option: Half changes the chip's sound at once, slightly (the
// notes the same, the pictures untouched), and a state, which does not hold
// the choice, plays at the rate chosen when it is loaded.
TEST_F(LibretroCore, TheFmRateOptionTakesEffectAtOnceAndStatesPlayAtTheRateChosen) {
  host().options["korvaxeon_fm_rate"] = "full";
  ASSERT_TRUE(host().load(CARTS + "/ymeight.a78"));  // all eight channels, the LFO and noise
  host().runFrames(60);
  const std::vector<uint8_t> state = host().serialize();
  const Recording full = record(60);

  host().options["korvaxeon_fm_rate"] = "half";
  host().options_updated = true;
  ASSERT_TRUE(host().api.unserialize(state.data(), state.size()));
  const Recording half = record(60);
  EXPECT_EQ(half.pictures, full.pictures);
  ASSERT_EQ(half.sound.size(), full.sound.size());
  EXPECT_NE(half.sound, full.sound);
  double error = 0, power = 0;
  for (size_t i = 0; i < full.sound.size(); ++i) {
    const double d = double(half.sound[i]) - full.sound[i];
    error += d * d;
    power += double(full.sound[i]) * full.sound[i];
  }
  EXPECT_GT(power, 0.0);
  EXPECT_LT(std::sqrt(error / power), 0.15);

  ASSERT_TRUE(host().api.unserialize(state.data(), state.size()));
  EXPECT_EQ(record(60).sound, half.sound);
  host().options["korvaxeon_fm_rate"] = "full";
  host().options_updated = true;
  ASSERT_TRUE(host().api.unserialize(state.data(), state.size()));
  EXPECT_EQ(record(60).sound, full.sound);
}

TEST_F(LibretroCore, ADamagedOrForeignStateIsRefusedWithoutHarm) {
  ASSERT_TRUE(host().load(CARTS + "/busy.a78"));
  host().runFrames(20);
  const std::vector<uint8_t> foreign = host().serialize();
  host().api.unload_game();
  ASSERT_TRUE(host().load(CARTS + "/pokey.a78"));
  host().runFrames(40);
  const std::vector<uint8_t> good = host().serialize();

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"another cartridge's", foreign},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"empty", {}},
      {"magic damaged", good},
      {"a block's length past the end", good},
  };
  cases[3].bytes[0] ^= 0xFF;
  cases[4].bytes[53 + 4] = 0xFF;  // the first block's length, after its tag
  cases[4].bytes[53 + 7] = 0x7F;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(host().api.unserialize(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(host().serialize(), good) << "the console is as it was";
  }
  // And it plays on as the run that never saw them.
  const Recording after = record(30);
  ASSERT_TRUE(host().api.unserialize(good.data(), good.size()));
  EXPECT_EQ(record(30).pictures, after.pictures);
}

// ---- Input.

int16_t lightgunAxis(int pixel, int count) {
  // The middle of the pixel, in the front end's -0x7FFF..0x7FFF.
  return int16_t((2 * pixel + 1) * 0xFFFF / (2 * count) - 0x7FFF);
}

TEST_F(LibretroCore, InputReachesTheTestCartridgesAsTheRunnersDevicesGiveIt) {
  struct Case {
    const char* what;
    const char* cart;
    unsigned device[2];  // the front end's device for each port
    test::InputScript input;
    const char* runner;  // the same input through the runner's options
  };
  auto joypad = [](unsigned port, unsigned id) {
    return [port, id](unsigned p, unsigned device, unsigned, unsigned i) -> int16_t {
      return p == port && device == RETRO_DEVICE_JOYPAD && i == id;
    };
  };
  auto tapped = [](unsigned id) {  // pressed in the first frame only
    return [id](unsigned p, unsigned device, unsigned, unsigned i) -> int16_t {
      return host().frame == 1 && p == 0 && device == RETRO_DEVICE_JOYPAD && i == id;
    };
  };
  const unsigned AUTO = RETRO_DEVICE_JOYPAD;
  const Case cases[] = {
      {"B: fire 1",
       "buttons.a78",
       {AUTO, AUTO},
       joypad(0, RETRO_DEVICE_ID_JOYPAD_B),
       "--press J1_FIRE1@1-30"},
      {"A: fire 2",
       "buttons.a78",
       {AUTO, AUTO},
       joypad(0, RETRO_DEVICE_ID_JOYPAD_A),
       "--press J1_FIRE2@1-30"},
      {"right pad B",
       "buttons.a78",
       {AUTO, AUTO},
       joypad(1, RETRO_DEVICE_ID_JOYPAD_B),
       "--press J2_FIRE1@1-30"},
      {"up, right pad left",
       "buttons.a78",
       {AUTO, AUTO},
       [](unsigned p, unsigned device, unsigned, unsigned id) -> int16_t {
         return device == RETRO_DEVICE_JOYPAD && ((p == 0 && id == RETRO_DEVICE_ID_JOYPAD_UP) ||
                                                  (p == 1 && id == RETRO_DEVICE_ID_JOYPAD_LEFT));
       },
       "--press J1_UP@1-30 --press J2_LEFT@1-30"},
      {"Select",
       "buttons.a78",
       {AUTO, AUTO},
       joypad(0, RETRO_DEVICE_ID_JOYPAD_SELECT),
       "--press SELECT@1-30"},
      {"X: pause", "buttons.a78", {AUTO, AUTO}, joypad(0, RETRO_DEVICE_ID_JOYPAD_X), "--press PAUSE@1-30"},
      {"L slides the left difficulty switch",
       "buttons.a78",
       {AUTO, AUTO},
       tapped(RETRO_DEVICE_ID_JOYPAD_L),
       "--press LDIFF@1-30"},
      {"R slides the right one",
       "buttons.a78",
       {AUTO, AUTO},
       tapped(RETRO_DEVICE_ID_JOYPAD_R),
       "--press RDIFF@1-30"},
      {"paddles on the sticks",
       "paddles.a78",
       {AUTO, AUTO},
       [](unsigned p, unsigned device, unsigned index, unsigned id) -> int16_t {
         if (device == RETRO_DEVICE_JOYPAD) return p == 0 && id == RETRO_DEVICE_ID_JOYPAD_B;
         if (device != RETRO_DEVICE_ANALOG || id != RETRO_DEVICE_ID_ANALOG_X) return 0;
         const int16_t axes[2][2] = {{32767, 0}, {-32768, 16384}};
         return axes[p][index];
       },
       "--paddle 0=0@1-30 --paddle 1=127@1-30 --paddle 2=255@1-30 --paddle 3=63@1-30 --press J1_FIRE1@1-30"},
      {"keypad key 5 on W",
       "keypad.a78",
       {AUTO, AUTO},
       [](unsigned, unsigned device, unsigned, unsigned id) -> int16_t {
         return device == RETRO_DEVICE_KEYBOARD && id == RETROK_w;
       },
       "--keypad 1=5@1-30"},
      {"the ST mouse",
       "mouse.a78",
       {AUTO, AUTO},
       [](unsigned p, unsigned device, unsigned, unsigned id) -> int16_t {
         if (p != 0 || device != RETRO_DEVICE_MOUSE) return 0;
         return id == RETRO_DEVICE_ID_MOUSE_X   ? 3
                : id == RETRO_DEVICE_ID_MOUSE_Y ? -2
                                                : id == RETRO_DEVICE_ID_MOUSE_LEFT;
       },
       "--mouse 1=3,-2@1-30 --press J1_FIRE1@1-30"},
      {"the light gun",
       "lightgun.a78",
       {AUTO, AUTO},
       [](unsigned p, unsigned device, unsigned, unsigned id) -> int16_t {
         if (p != 0 || device != RETRO_DEVICE_LIGHTGUN) return 0;
         if (id == RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X) return lightgunAxis(200, 320);
         if (id == RETRO_DEVICE_ID_LIGHTGUN_SCREEN_Y) return lightgunAxis(100, 224);
         return id == RETRO_DEVICE_ID_LIGHTGUN_TRIGGER;
       },
       "--gun 200,100@1-30 --press J1_FIRE1@1-30"},
      {"a 2600 joystick chosen in the menu",
       "buttons.a78",
       {unsigned(RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 1)), AUTO},
       joypad(0, RETRO_DEVICE_ID_JOYPAD_B),
       "--port1 2600joystick --press J1_FIRE1@1-30"},
      {"paddles by the mouse, chosen in the core's options",
       "buttons.a78",
       {AUTO, AUTO},
       [](unsigned p, unsigned device, unsigned, unsigned id) -> int16_t {
         return p == 0 && device == RETRO_DEVICE_MOUSE && id == RETRO_DEVICE_ID_MOUSE_LEFT;
       },
       "--port1 paddles --press J1_FIRE1@1-30"},
      {"the SNES pad's B and up",
       "pads.a78",
       {AUTO, AUTO},
       [](unsigned p, unsigned device, unsigned, unsigned id) -> int16_t {
         return p == 0 && device == RETRO_DEVICE_JOYPAD &&
                (id == RETRO_DEVICE_ID_JOYPAD_B || id == RETRO_DEVICE_ID_JOYPAD_UP);
       },
       "--press J1_FIRE1@1-30 --press J1_UP@1-30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool byMouse = std::string(c.what).find("by the mouse") != std::string::npos;
    host().options["korvaxeon_port1_device"] = byMouse ? "paddles" : "auto";
    host().options["korvaxeon_paddles"] = byMouse ? "mouse" : "analog";
    const std::string cart = CARTS + "/" + c.cart;
    for (unsigned port = 0; port < 2; ++port) host().api.set_controller_port_device(port, c.device[port]);
    ASSERT_TRUE(host().load(cart));
    host().input = c.input;
    host().runFrames(30);
    const Picture with = corePicture();
    const std::vector<uint8_t> reading = ram(VALUES, 8);
    expectSamePicture(with, runnerPicture(cart, 30, c.runner));
    host().api.unload_game();
    // The input made the difference: without it the cartridge reads (and
    // mostly shows) something else.
    host().input = nullptr;
    ASSERT_TRUE(host().load(cart));
    host().runFrames(30);
    EXPECT_TRUE(pictureHash(corePicture()) != pictureHash(with) || ram(VALUES, 8) != reading)
        << "the cartridge saw nothing of it";
    host().api.unload_game();
  }
}

TEST_F(LibretroCore, TheFrontEndsMenusNameEveryDeviceButtonAndOption) {
  ASSERT_EQ(host().ports.size(), 2u);
  for (const char* name :
       {"Auto (the cartridge's controller)", "Two-button joystick", "2600 joystick", "Paddles",
        "Driving controller", "Keypad", "Trak-ball", "ST mouse", "Amiga mouse", "Light gun",
        "SNES pad (SNES2Atari)", "Mega Drive pad (Mega7800)", "SaveKey / AtariVox", "None"})
    EXPECT_NE(std::find(host().controller_names.begin(), host().controller_names.end(), name),
              host().controller_names.end())
        << name;
  for (const char* key :
       {"korvaxeon_region", "korvaxeon_bios", "korvaxeon_left_difficulty", "korvaxeon_right_difficulty",
        "korvaxeon_port1_device", "korvaxeon_port2_device", "korvaxeon_paddles", "korvaxeon_fm_rate"})
    EXPECT_NE(std::find(host().option_keys.begin(), host().option_keys.end(), key), host().option_keys.end())
        << key;
  EXPECT_EQ(host().option_categories, (std::vector<std::string>{"system", "input"}));

  // The remap screen's names follow the device each port holds: the
  // paddles cartridge's header puts paddles in both ports.
  struct Want {
    const char* cart;
    unsigned port, device, index, id;
    const char* description;
  };
  const Want wants[] = {
      {"buttons.a78", 0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Fire 1 (left button)"},
      {"buttons.a78", 0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Fire 2 (right button)"},
      {"buttons.a78", 0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Console Reset"},
      {"buttons.a78", 0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Console Select"},
      {"buttons.a78", 0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Console Pause"},
      {"buttons.a78", 0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L, "Left difficulty switch (slide)"},
      {"buttons.a78", 1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Fire 1 (left button)"},
      {"paddles.a78", 1, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X,
       "Paddle 2"},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string(w.cart) + ": " + w.description);
    ASSERT_TRUE(host().load(CARTS + "/" + w.cart));
    bool found = false;
    for (const test::Descriptor& d : host().descriptors)
      found |= d.port == w.port && d.device == w.device && d.index == w.index && d.id == w.id &&
               d.description == w.description;
    EXPECT_TRUE(found);
    host().api.unload_game();
  }
}

// ---- Save memory.

TEST_F(LibretroCore, TheSaveKeysMemoryIsTheCoresSaveMemoryAndSurvivesARestart) {
  const std::string cart = CARTS + "/savekey.a78";
  constexpr size_t RECORD = 0x3000;  // the cartridge's record in the EEPROM
  ASSERT_TRUE(host().load(cart));
  const size_t size = host().api.get_memory_size(RETRO_MEMORY_SAVE_RAM);
  ASSERT_GE(size, 32768u + 2048u);
  auto* save = static_cast<uint8_t*>(host().api.get_memory_data(RETRO_MEMORY_SAVE_RAM));
  EXPECT_EQ(save[RECORD], 0xFF) << "a new SaveKey reads as erased";
  host().runFrames(60);
  // An erased record counts up to 0: [count, 'K', 'X', count ^ 0xFF].
  EXPECT_EQ(std::vector<uint8_t>(save + RECORD, save + RECORD + 4),
            (std::vector<uint8_t>{0, 'K', 'X', 0xFF}));
  std::vector<uint8_t> kept(save, save + size);
  host().api.unload_game();

  // The front end puts its save file back after the next load, before the first frame.
  ASSERT_TRUE(host().load(cart));
  save = static_cast<uint8_t*>(host().api.get_memory_data(RETRO_MEMORY_SAVE_RAM));
  std::memcpy(save, kept.data(), size);
  host().runFrames(60);
  EXPECT_EQ(ram(VALUES, 4), (std::vector<uint8_t>{0, 'K', 'X', 0xFF}))
      << "the cartridge read the kept record";
  EXPECT_EQ(std::vector<uint8_t>(save + RECORD, save + RECORD + 4),
            (std::vector<uint8_t>{1, 'K', 'X', 0xFE}));
  // A state holds no save memory: loading one does not roll the record back.
  const std::vector<uint8_t> state = host().serialize();
  host().runFrames(1);
  ASSERT_TRUE(host().api.unserialize(state.data(), state.size()));
  EXPECT_EQ(save[RECORD], 1);
}

// ---- Content the core cannot play.

TEST_F(LibretroCore, ContentThatCannotBePlayedIsRefusedWithTheReasonShown) {
  std::vector<uint8_t> headerless(32768, 0xEA);
  headerless[32768 - 4] = 0x00;  // the reset vector at 0x1000: outside the cartridge
  headerless[32768 - 3] = 0x10;
  const std::vector<uint8_t> text = {'r', 'e', 'a', 'd', ' ', 'm', 'e'};
  const std::string zip = folder + "/readme.zip";
  ASSERT_TRUE(Archive::compress(zip, "readme.txt", text.data(), uint32_t(text.size())));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // a word of the reason the player is shown
  };
  const Case cases[] = {
      {"noheader.a78", std::vector<uint8_t>(32768, 0), "header"},
      {"outside.bin", headerless, "start"},
      {"empty.bin", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    ASSERT_TRUE(FileIo::replaceFile(path, c.bytes.data(), c.bytes.size()));
    host().messages.clear();
    EXPECT_FALSE(host().load(path));
    std::string shown;
    for (const std::string& m : host().messages)
      if (m.find("can't play") != std::string::npos && m.rfind("log: ", 0) != 0) shown = m;
    EXPECT_NE(shown.find(c.name), std::string::npos) << "shown: " << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << "shown: " << shown;
    // Nothing runs, nothing is saved.
    host().api.run();
    EXPECT_EQ(host().api.serialize_size(), 0u);
  }
  host().messages.clear();
  EXPECT_FALSE(host().load(zip));
  ASSERT_FALSE(host().messages.empty());
  // A good cartridge after them loads as ever.
  EXPECT_TRUE(host().load(CARTS + "/busy.a78"));
}

// ---- Cheats and the memory map.

TEST_F(LibretroCore, CheatsPokeTheConsolesRamThroughTheMapsAddresses) {
  ASSERT_TRUE(host().load(CARTS + "/buttons.a78"));
  host().runFrames(5);
  host().api.cheat_set(0, true, "00E0:77+2700:5A");
  host().api.cheat_set(1, false, "2701:33");
  host().messages.clear();
  host().api.cheat_set(2, true, "not a code");
  EXPECT_FALSE(host().messages.empty()) << "a code the core cannot read is named";
  host().runFrames(1);
  // The zero page's byte and its second address both take it.
  EXPECT_EQ(ram(0x20E0, 1)[0], 0x77);
  EXPECT_EQ(ram(0x2700, 2), (std::vector<uint8_t>{0x5A, 0x00}));

  // The memory map reaches the same bytes at the console's addresses.
  auto byteAt = [](size_t address) -> const uint8_t* {
    for (const retro_memory_descriptor& d : host().memory_map)
      if (address >= d.start && address < d.start + d.len)
        return static_cast<const uint8_t*>(d.ptr) + d.offset + (address - d.start);
    return nullptr;
  };
  for (size_t address : {size_t(0x00E0), size_t(0x20E0)}) {
    ASSERT_NE(byteAt(address), nullptr) << std::hex << address;
    EXPECT_EQ(*byteAt(address), 0x77) << std::hex << address;
  }
  EXPECT_EQ(byteAt(0x00E0), byteAt(0x20E0)) << "one RAM byte at two addresses";
  ASSERT_NE(byteAt(0x2700), nullptr);
  EXPECT_EQ(*byteAt(0x2700), 0x5A);
  for (size_t address : {size_t(0x1800), size_t(0x1FFF), size_t(0x2000), size_t(0x27FF)})
    EXPECT_NE(byteAt(address), nullptr) << std::hex << address;
  EXPECT_EQ(byteAt(0x8000), nullptr) << "a plain cartridge has no RAM to show";

  host().api.cheat_reset();
  host().runFrames(1);
  EXPECT_EQ(ram(0x2701, 1)[0], 0x00) << "a disabled cheat pokes nothing";
}

}  // namespace
