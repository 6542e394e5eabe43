// Korvaxeon as a libretro core: one Console driven by a libretro front end
// (RetroArch and its kin) through the retro_* functions.
//
// The front end owns the window, the sound device, the controllers and the
// files; the core hands it one frame's picture (RGB565, the rows the
// runner's --png gives), the frame's sound (the console's one mixed stream,
// the same samples on both channels, at the console's own rate: the front
// end resamples) and answers for states and memory. The cartridge database
// and the boot ROM come from the front end's system folder; the SaveKey's
// EEPROM and the High Score Cartridge's battery RAM are the core's save
// memory, which the front end keeps in its own save file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileIo.h"
#include "Korvaxeon.h"
#include "Libretro.h"

#ifndef KORVAXEON_VERSION
#define KORVAXEON_VERSION "0"
#endif
// The installed data folder (share/korvaxeon) as seen from the installed core's folder.
#ifndef KORVAXEON_DATA_FROM_CORE
#define KORVAXEON_DATA_FROM_CORE "../../share/korvaxeon"
#endif

namespace {

// ---- The save memory: the SaveKey's EEPROM, then the High Score RAM.
constexpr uint32_t SAVE_KEY_OFFSET = 0;
constexpr uint32_t HIGH_SCORE_OFFSET = SaveKey::SIZE;
constexpr uint32_t SAVE_RAM_SIZE = SaveKey::SIZE + HighScore::RAM_SIZE;

// The console's own RAM: two 2 KB chips at 0x1800-0x27FF. Pages 0x2000 and
// 0x2100 above 0x40 also answer at 0x0040 and 0x0140 (the 6502's zero page
// and stack).
constexpr uint16_t SYSTEM_RAM_ADDRESS = 0x1800;
constexpr uint32_t SYSTEM_RAM_SIZE = 0x1000;

constexpr int WIDTH = FRAME_BUFFER_COLUMNS;
constexpr int MAX_HEIGHT = 274;  // PAL's picture; NTSC's is 224

// Devices a port offers the front end's menu. The plain RetroPad is "Auto":
// the device the cartridge (or the core option) names, played from the pad.
enum : unsigned {
  DEVICE_AUTO = RETRO_DEVICE_JOYPAD,
  DEVICE_JOYSTICK = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0),
  DEVICE_JOYSTICK_2600 = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 1),
  DEVICE_SNES = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 2),
  DEVICE_MEGA7800 = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 3),
  DEVICE_SAVE_KEY = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 4),
  DEVICE_PADDLES = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 0),
  DEVICE_DRIVING = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 1),
  DEVICE_KEYPAD = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_KEYBOARD, 0),
  DEVICE_TRAK_BALL = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 0),
  DEVICE_ST_MOUSE = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 1),
  DEVICE_AMIGA_MOUSE = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 2),
  DEVICE_LIGHT_GUN = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_LIGHTGUN, 0),
};

struct DeviceChoice {
  unsigned id;
  const char* description;
  uint8_t choice;  // Ports::AUTO or a Controller
};
constexpr DeviceChoice DEVICE_CHOICES[] = {
    {DEVICE_AUTO, "Auto (the cartridge's controller)", Ports::AUTO},
    {DEVICE_JOYSTICK, "Two-button joystick", uint8_t(Controller::Joystick)},
    {DEVICE_JOYSTICK_2600, "2600 joystick", uint8_t(Controller::Joystick2600)},
    {DEVICE_PADDLES, "Paddles", uint8_t(Controller::Paddles)},
    {DEVICE_DRIVING, "Driving controller", uint8_t(Controller::Driving)},
    {DEVICE_KEYPAD, "Keypad", uint8_t(Controller::Keypad)},
    {DEVICE_TRAK_BALL, "Trak-ball", uint8_t(Controller::TrakBall)},
    {DEVICE_ST_MOUSE, "ST mouse", uint8_t(Controller::StMouse)},
    {DEVICE_AMIGA_MOUSE, "Amiga mouse", uint8_t(Controller::AmigaMouse)},
    {DEVICE_LIGHT_GUN, "Light gun", uint8_t(Controller::LightGun)},
    {DEVICE_SNES, "SNES pad (SNES2Atari)", uint8_t(Controller::Snes)},
    {DEVICE_MEGA7800, "Mega Drive pad (Mega7800)", uint8_t(Controller::Mega7800)},
    {DEVICE_SAVE_KEY, "SaveKey / AtariVox", uint8_t(Controller::SaveKey)},
    {RETRO_DEVICE_NONE, "None", uint8_t(Controller::None)},
};
constexpr unsigned DEVICE_CHOICE_COUNT = sizeof DEVICE_CHOICES / sizeof DEVICE_CHOICES[0];

// The keypad's twelve keys (KEYPAD_KEY_NAMES order: 1 2 3 / 4 5 6 / 7 8 9 /
// * 0 #) on the keyboard, one block of keys shaped like the pad for each port.
constexpr unsigned KEYPAD_KEYS[2][KEYPAD_KEY_COUNT] = {
    {RETROK_1, RETROK_2, RETROK_3, RETROK_q, RETROK_w, RETROK_e, RETROK_a, RETROK_s, RETROK_d, RETROK_z,
     RETROK_x, RETROK_c},
    {RETROK_4, RETROK_5, RETROK_6, RETROK_r, RETROK_t, RETROK_y, RETROK_f, RETROK_g, RETROK_h, RETROK_v,
     RETROK_b, RETROK_n},
};

// The pads' buttons on the RetroPad: the SNES pad's by name, the Mega Drive
// pad's as its six face buttons sit (A B C below, X Y Z above).
struct PadWire {
  unsigned retro_id;
  uint16_t button;
};
constexpr PadWire SNES_WIRING[] = {
    {RETRO_DEVICE_ID_JOYPAD_B, PAD_B},         {RETRO_DEVICE_ID_JOYPAD_A, PAD_A},
    {RETRO_DEVICE_ID_JOYPAD_Y, PAD_Y},         {RETRO_DEVICE_ID_JOYPAD_X, PAD_X},
    {RETRO_DEVICE_ID_JOYPAD_L, PAD_L},         {RETRO_DEVICE_ID_JOYPAD_R, PAD_R},
    {RETRO_DEVICE_ID_JOYPAD_START, PAD_START}, {RETRO_DEVICE_ID_JOYPAD_SELECT, PAD_SELECT},
};
constexpr PadWire MEGA_WIRING[] = {
    {RETRO_DEVICE_ID_JOYPAD_Y, PAD_A},         {RETRO_DEVICE_ID_JOYPAD_B, PAD_B},
    {RETRO_DEVICE_ID_JOYPAD_A, PAD_C},         {RETRO_DEVICE_ID_JOYPAD_L, PAD_X},
    {RETRO_DEVICE_ID_JOYPAD_X, PAD_Y},         {RETRO_DEVICE_ID_JOYPAD_R, PAD_Z},
    {RETRO_DEVICE_ID_JOYPAD_START, PAD_START}, {RETRO_DEVICE_ID_JOYPAD_SELECT, PAD_MODE},
};

// ---- Core options.
constexpr const char* OPTION_REGION = "korvaxeon_region";
constexpr const char* OPTION_BIOS = "korvaxeon_bios";
constexpr const char* OPTION_LEFT_DIFFICULTY = "korvaxeon_left_difficulty";
constexpr const char* OPTION_RIGHT_DIFFICULTY = "korvaxeon_right_difficulty";
constexpr const char* OPTION_PORT_DEVICE[2] = {"korvaxeon_port1_device", "korvaxeon_port2_device"};
constexpr const char* OPTION_PADDLES = "korvaxeon_paddles";
constexpr const char* OPTION_PADDLE_SPEED = "korvaxeon_paddle_speed";
constexpr const char* OPTION_FM_RATE = "korvaxeon_fm_rate";

// The option values naming a port's device: the runner's names.
constexpr const char* PORT_VALUES[][2] = {
    {"auto", "Auto (the cartridge's controller)"},
    {"joystick", "Two-button joystick"},
    {"2600joystick", "2600 joystick"},
    {"paddles", "Paddles"},
    {"driving", "Driving controller"},
    {"keypad", "Keypad"},
    {"trakball", "Trak-ball"},
    {"stmouse", "ST mouse"},
    {"amigamouse", "Amiga mouse"},
    {"lightgun", "Light gun"},
    {"snespad", "SNES pad (SNES2Atari)"},
    {"mega7800", "Mega Drive pad (Mega7800)"},
    {"savekey", "SaveKey / AtariVox"},
    {"none", "None"},
};

retro_core_option_v2_category OPTION_CATEGORIES[] = {
    {"system", "System", "The console, its boot ROM and its switches."},
    {"input", "Controllers", "What sits in the joystick ports and how the paddles are turned."},
    {nullptr, nullptr, nullptr},
};

retro_core_option_v2_definition makePortOption(int port) {
  retro_core_option_v2_definition option{};
  option.key = OPTION_PORT_DEVICE[port];
  option.desc = port == 0 ? "Left port device" : "Right port device";
  option.info =
      "The controller in the port while the front end's device for it is \"Auto\": Auto takes the "
      "one the cartridge's header or the cartridge database names. Takes effect at once.";
  option.category_key = "input";
  for (unsigned i = 0; i < sizeof PORT_VALUES / sizeof PORT_VALUES[0]; ++i)
    option.values[i] = {PORT_VALUES[i][0], PORT_VALUES[i][1]};
  option.default_value = "auto";
  return option;
}

std::vector<retro_core_option_v2_definition> optionDefinitions() {
  std::vector<retro_core_option_v2_definition> options;
  retro_core_option_v2_definition region{};
  region.key = OPTION_REGION;
  region.desc = "Television system";
  region.info =
      "Auto runs a cartridge on the console its header or the cartridge database names. Takes effect "
      "at the next reset.";
  region.category_key = "system";
  region.values[0] = {"auto", "Auto"};
  region.values[1] = {"ntsc", "NTSC (60 Hz)"};
  region.values[2] = {"pal", "PAL (50 Hz)"};
  region.default_value = "auto";
  options.push_back(region);

  retro_core_option_v2_definition bios{};
  bios.key = OPTION_BIOS;
  bios.desc = "Boot ROM";
  bios.info =
      "Start every game through the console's boot ROM, 7800.rom in the system folder, when it is "
      "there. Takes effect when a game is loaded.";
  bios.category_key = "system";
  bios.values[0] = {"enabled", nullptr};
  bios.values[1] = {"disabled", nullptr};
  bios.default_value = "enabled";
  options.push_back(bios);

  const char* difficultyInfo =
      "Where the switch stands when the game starts; L and R on the first pad slide it during play.";
  retro_core_option_v2_definition left{};
  left.key = OPTION_LEFT_DIFFICULTY;
  left.desc = "Left difficulty switch";
  left.info = difficultyInfo;
  left.category_key = "system";
  left.values[0] = {"a", "A (advanced)"};
  left.values[1] = {"b", "B (beginner)"};
  left.default_value = "a";
  options.push_back(left);
  retro_core_option_v2_definition right = left;
  right.key = OPTION_RIGHT_DIFFICULTY;
  right.desc = "Right difficulty switch";
  options.push_back(right);

  retro_core_option_v2_definition fm{};
  fm.key = OPTION_FM_RATE;
  fm.desc = "YM2151 sound";
  fm.info =
      "Full works the FM chip's wave out at each of its samples; Half at every other one, for half "
      "its work on a slow processor: the notes, their envelopes and the chip's timers stay the same, "
      "only the wave's finest detail changes. Takes effect at once.";
  fm.category_key = "system";
  fm.values[0] = {"full", "Full"};
  fm.values[1] = {"half", "Half (lighter)"};
  fm.default_value = "full";
  options.push_back(fm);

  options.push_back(makePortOption(0));
  options.push_back(makePortOption(1));

  retro_core_option_v2_definition paddles{};
  paddles.key = OPTION_PADDLES;
  paddles.desc = "Paddles turned by";
  paddles.info =
      "The analog sticks (left stick the port's first paddle, right stick its second) or the mouse "
      "(the first paddle).";
  paddles.category_key = "input";
  paddles.values[0] = {"analog", "Analog sticks"};
  paddles.values[1] = {"mouse", "Mouse"};
  paddles.default_value = "analog";
  options.push_back(paddles);

  retro_core_option_v2_definition speed{};
  speed.key = OPTION_PADDLE_SPEED;
  speed.desc = "Mouse paddle speed";
  speed.info = "Mouse steps for one of the paddle's 256 positions, fewer is faster.";
  speed.category_key = "input";
  speed.values[0] = {"1", nullptr};
  speed.values[1] = {"2", nullptr};
  speed.values[2] = {"3", nullptr};
  speed.values[3] = {"4", nullptr};
  speed.default_value = "2";
  options.push_back(speed);

  options.push_back(retro_core_option_v2_definition{});  // the end of the list
  return options;
}

// ---- The front end's callbacks and the core's running state.
struct Frontend {
  retro_environment_t environment = nullptr;
  retro_video_refresh_t video = nullptr;
  retro_audio_sample_batch_t audio_batch = nullptr;
  retro_input_poll_t input_poll = nullptr;
  retro_input_state_t input_state = nullptr;
  retro_log_printf_t log = nullptr;
  unsigned message_version = 0;
};

struct Cheat {
  bool enabled = false;
  std::vector<std::pair<uint16_t, uint8_t>> pokes;
};

struct Settings {
  RegionChoice region = RegionChoice::Auto;
  bool bios = true;
  uint8_t difficulty[2] = {0, 0};  // MachineInput's values: 0 is A, 1 is B
  uint8_t port_choice[2] = {Ports::AUTO, Ports::AUTO};
  bool paddles_by_mouse = false;
  int paddle_speed = 2;
  FmRate fm_rate = FmRate::FULL;
};

struct Core {
  std::unique_ptr<Console> console;
  bool loaded = false;
  Settings settings;
  unsigned devices[2] = {DEVICE_AUTO, DEVICE_AUTO};
  MachineInput input{};
  bool difficulty_held[2] = {false, false};
  int paddle_mouse_rest[2] = {0, 0};  // mouse steps short of a paddle position
  bool save_ram_given = false;        // the save memory has gone into the console
  bool bitmasks = false;
  uint8_t save_ram[SAVE_RAM_SIZE];
  uint8_t palette_source[Region::PALETTE_BYTES] = {};
  uint16_t palette[256] = {};
  bool palette_given = false;
  alignas(4) uint16_t picture[MAX_HEIGHT * WIDTH];
  int16_t mix[SAMPLE_BUFFER_SIZE];
  int16_t stereo[2 * SAMPLE_BUFFER_SIZE];
  std::vector<Cheat> cheats;
  std::vector<retro_memory_descriptor> memory_map;
  std::string system_folder;
  std::string core_path;
  std::string last_error;  // the console's last error report, for the refusal message
  TvSystem system = TvSystem::Ntsc;
};

Frontend frontend;
std::unique_ptr<Core> core;

void logLine(retro_log_level level, const std::string& text) {
  if (frontend.log)
    frontend.log(level, "%s\n", text.c_str());
  else
    std::fprintf(stderr, "korvaxeon: %s\n", text.c_str());
}

// A message on the screen, and in the log.
void showMessage(const std::string& text, retro_log_level level, unsigned milliseconds = 3000) {
  logLine(level, text);
  if (!frontend.environment) return;
  if (frontend.message_version >= 1) {
    retro_message_ext message{
        text.c_str(), milliseconds, 1, level, RETRO_MESSAGE_TARGET_OSD, RETRO_MESSAGE_TYPE_NOTIFICATION, -1};
    if (frontend.environment(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &message)) return;
  }
  retro_message message{text.c_str(), milliseconds * 60 / 1000};
  frontend.environment(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
}

void consoleLog(Log::Level level, const std::string& source, const std::string& message) {
  const std::string line = source.empty() ? message : source + ": " + message;
  if (level == Log::Level::Error && core) core->last_error = message;
  logLine(level == Log::Level::Error ? RETRO_LOG_WARN : RETRO_LOG_DEBUG, line);
}

const char* optionValue(const char* key) {
  retro_variable variable{key, nullptr};
  if (frontend.environment && frontend.environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable))
    return variable.value;
  return nullptr;
}

bool optionIs(const char* key, const char* value) {
  const char* set = optionValue(key);
  return set && std::strcmp(set, value) == 0;
}

void readSettings(Settings& settings) {
  const char* region = optionValue(OPTION_REGION);
  settings.region = !region                            ? RegionChoice::Auto
                    : std::strcmp(region, "ntsc") == 0 ? RegionChoice::Ntsc
                    : std::strcmp(region, "pal") == 0  ? RegionChoice::Pal
                                                       : RegionChoice::Auto;
  settings.bios = !optionIs(OPTION_BIOS, "disabled");
  settings.difficulty[0] = optionIs(OPTION_LEFT_DIFFICULTY, "b") ? 1 : 0;
  settings.difficulty[1] = optionIs(OPTION_RIGHT_DIFFICULTY, "b") ? 1 : 0;
  for (int port = 0; port < 2; ++port) {
    const char* device = optionValue(OPTION_PORT_DEVICE[port]);
    uint8_t choice = Ports::AUTO;
    if (device && !Devices::parseChoice(device, Ports::AUTO, choice)) choice = Ports::AUTO;
    settings.port_choice[port] = choice;
  }
  settings.paddles_by_mouse = optionIs(OPTION_PADDLES, "mouse");
  const char* speed = optionValue(OPTION_PADDLE_SPEED);
  settings.paddle_speed = speed && *speed >= '1' && *speed <= '4' ? *speed - '0' : 2;
  settings.fm_rate = optionIs(OPTION_FM_RATE, "half") ? FmRate::HALF : FmRate::FULL;
}

const DeviceChoice* deviceChoice(unsigned id) {
  for (const DeviceChoice& choice : DEVICE_CHOICES)
    if (choice.id == id) return &choice;
  return nullptr;
}

// The port's device: the front end's choice, or on "Auto" the core option's.
uint8_t portOverride(int port) {
  const DeviceChoice* choice = deviceChoice(core->devices[port]);
  if (!choice || choice->choice == Ports::AUTO) return core->settings.port_choice[port];
  return choice->choice;
}

// ---- Input descriptors: what each button does with the devices in the ports now.
void describeInput() {
  if (!frontend.environment || !core || !core->console) return;
  std::vector<retro_input_descriptor> list;
  auto add = [&](unsigned port, unsigned device, unsigned index, unsigned id, const char* what) {
    list.push_back({port, device, index, id, what});
  };
  for (unsigned port = 0; port < 2; ++port) {
    const Controller device = core->console->ports.device(int(port));
    const bool pad = device == Controller::Snes || device == Controller::Mega7800;
    const bool stick = device == Controller::Joystick || device == Controller::Joystick2600 || pad;
    if (stick || device == Controller::Driving) {
      add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left");
      add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right");
    }
    if (stick) {
      add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Up");
      add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Down");
    }
    switch (device) {
      case Controller::Joystick:
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Fire 1 (left button)");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Fire 2 (right button)");
        break;
      case Controller::Joystick2600:
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Fire");
        break;
      case Controller::Driving:
        add(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Steer");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Fire");
        break;
      case Controller::Paddles:
        add(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Paddle 1");
        add(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X, "Paddle 2");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Paddle 1 button");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Paddle 2 button");
        break;
      case Controller::Snes:
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "B (fire 1)");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "A (fire 2)");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Y");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "X");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L, "L");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R, "R");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Select");
        break;
      case Controller::Mega7800:
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "A");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "B (fire 1)");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "C (fire 2)");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L, "X");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Y");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R, "Z");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start");
        add(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Mode");
        break;
      default: break;
    }
    if (port != 0) continue;
    // The console's own switches, on the first pad; the pads, whose Select,
    // Start and shoulders are their own, take them on L2, R2 and L3.
    if (pad) {
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L2, "Console Select");
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R2, "Console Reset");
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L3, "Console Pause");
    } else {
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Console Select");
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Console Reset");
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Console Pause");
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L, "Left difficulty switch (slide)");
      add(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R, "Right difficulty switch (slide)");
    }
  }
  list.push_back({0, 0, 0, 0, nullptr});
  frontend.environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, list.data());
}

// ---- The picture.
void geometryOf(const Console& console, retro_game_geometry& geometry) {
  geometry.base_width = WIDTH;
  geometry.base_height = unsigned(console.region.pictureRows());
  geometry.max_width = WIDTH;
  geometry.max_height = MAX_HEIGHT;
  // Maria's pixel is one tick of its clock on a line, against the square
  // pixel's rate of each system's 4:3 picture at half its lines: 6/7 of a
  // square on NTSC (12 3/11 MHz over twice 7.16 MHz), 1.04 on PAL (14.75 MHz
  // over twice 7.09 MHz).
  const double pixel =
      console.region.state.system == TvSystem::Pal ? 14750000.0 / (2.0 * 7093790.0) : 6.0 / 7.0;
  geometry.aspect_ratio = float(WIDTH * pixel / double(geometry.base_height));
}

void avInfoOf(const Console& console, retro_system_av_info& info) {
  geometryOf(console, info.geometry);
  info.timing.fps = console.region.frameRate();
  info.timing.sample_rate = info.timing.fps * double(console.region.state.tia_sample_count);
}

// The host palette Maria draws the screen's pixels with, built again when
// the console's palette changes (a PAL state, a PAL reset).
void fitPalette(Console& console) {
  const uint8_t* rgb = console.region.state.active_palette;
  if (core->palette_given && std::memcmp(rgb, core->palette_source, Region::PALETTE_BYTES) == 0) return;
  std::memcpy(core->palette_source, rgb, Region::PALETTE_BYTES);
  for (int i = 0; i < 256; ++i)
    core->palette[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
  console.maria.setColourPalette(core->palette);
  core->palette_given = true;
}

void showPicture(Console& console) {
  const int first = console.region.firstPictureRow();
  const int rows = console.region.pictureRows();
  bool current = true;
  for (int row = first; row < first + rows && current; ++row) current = console.maria.colourRowCurrent(row);
  if (current) {
    frontend.video(&console.maria.colourFrame[first][0], WIDTH, unsigned(rows), WIDTH * sizeof(uint16_t));
    return;
  }
  // Rows Maria did not draw through the palette (a frame just reset or
  // restored): converted here from the console's colours.
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < WIDTH; ++column)
      core->picture[row * WIDTH + column] = core->palette[console.maria.frameBuffer[first + row][column]];
  frontend.video(core->picture, WIDTH, unsigned(rows), WIDTH * sizeof(uint16_t));
}

// ---- The sound: the mix centred on silence and scaled so that the loudest
// the sounding chips can be fills the 16 bits.
void playSound(const Console& console) {
  if (!frontend.audio_batch) return;
  const uint32_t count = console.mixer.mixFrame(core->mix);
  const Mixer::Range range = console.mixer.range();
  const int32_t middle = (range.lowest + range.highest) / 2;
  const int32_t half = std::max<int32_t>(1, (range.highest - range.lowest + 1) / 2);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t value = (int32_t(core->mix[i]) - middle) * 32767 / half;
    value = std::min<int32_t>(32767, std::max<int32_t>(-32768, value));
    core->stereo[2 * i] = core->stereo[2 * i + 1] = int16_t(value);
  }
  frontend.audio_batch(core->stereo, count);
}

// ---- Input.
int16_t pressed(unsigned port, unsigned id, uint16_t mask) {
  if (core->bitmasks) return int16_t((mask >> id) & 1);
  return frontend.input_state(port, RETRO_DEVICE_JOYPAD, 0, id);
}

uint8_t paddlePosition(int16_t axis) {
  // Right lowers the resistance: the pot charges sooner.
  return uint8_t(255 - ((int32_t(axis) + 32768) >> 8));
}

void readPort(Console& console, int port, MachineInput& input) {
  const unsigned retroPort = unsigned(port);
  const Controller device = console.ports.device(port);
  const uint16_t mask =
      core->bitmasks
          ? uint16_t(frontend.input_state(retroPort, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK))
          : 0;
  auto button = [&](unsigned id) { return pressed(retroPort, id, mask) != 0; };
  const int keys = port * (J2_RIGHT - J1_RIGHT);
  PortInput in = console.ports.state.port[port].input;  // paddles keep their place between frames
  in.motion_x = in.motion_y = 0;
  in.keypad = 0;
  in.gun_trigger = false;
  in.pad_buttons = 0;

  const bool pad = device == Controller::Snes || device == Controller::Mega7800;
  const bool stick = device == Controller::Joystick || device == Controller::Joystick2600 || pad;
  if (stick) {
    input[J1_UP + keys] = button(RETRO_DEVICE_ID_JOYPAD_UP);
    input[J1_DOWN + keys] = button(RETRO_DEVICE_ID_JOYPAD_DOWN);
    input[J1_LEFT + keys] = button(RETRO_DEVICE_ID_JOYPAD_LEFT);
    input[J1_RIGHT + keys] = button(RETRO_DEVICE_ID_JOYPAD_RIGHT);
  }
  switch (device) {
    case Controller::Joystick:
      input[J1_FIRE1 + keys] = button(RETRO_DEVICE_ID_JOYPAD_B);
      input[J1_FIRE2 + keys] = button(RETRO_DEVICE_ID_JOYPAD_A);
      break;
    case Controller::Joystick2600: input[J1_FIRE1 + keys] = button(RETRO_DEVICE_ID_JOYPAD_B); break;
    case Controller::Snes:
    case Controller::Mega7800:
      for (const PadWire& wire : device == Controller::Snes ? SNES_WIRING : MEGA_WIRING)
        if (button(wire.retro_id)) in.pad_buttons = uint16_t(in.pad_buttons | wire.button);
      // The main fire key is B on both pads, the second A (SNES) or C (Mega Drive).
      input[J1_FIRE1 + keys] = (in.pad_buttons & PAD_B) != 0;
      input[J1_FIRE2 + keys] = (in.pad_buttons & (device == Controller::Snes ? PAD_A : PAD_C)) != 0;
      break;
    case Controller::Paddles: {
      if (core->settings.paddles_by_mouse) {
        int steps = core->paddle_mouse_rest[port] +
                    frontend.input_state(retroPort, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X);
        const int moved = steps / core->settings.paddle_speed;
        core->paddle_mouse_rest[port] = steps - moved * core->settings.paddle_speed;
        in.paddle[0] = uint8_t(std::min(255, std::max(0, int(in.paddle[0]) - moved)));
        input[J1_FIRE1 + keys] =
            frontend.input_state(retroPort, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT) != 0;
      } else {
        in.paddle[0] = paddlePosition(frontend.input_state(
            retroPort, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X));
        in.paddle[1] = paddlePosition(frontend.input_state(
            retroPort, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X));
        input[J1_FIRE1 + keys] = button(RETRO_DEVICE_ID_JOYPAD_B);
      }
      input[J1_FIRE2 + keys] = button(RETRO_DEVICE_ID_JOYPAD_A);
      break;
    }
    case Controller::Driving: {
      // A step a frame from the d-pad, up to four from the stick's throw.
      const int16_t axis = frontend.input_state(retroPort, RETRO_DEVICE_ANALOG,
                                                RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
      int steps = axis / 8192;
      if (button(RETRO_DEVICE_ID_JOYPAD_LEFT)) steps -= 1;
      if (button(RETRO_DEVICE_ID_JOYPAD_RIGHT)) steps += 1;
      in.motion_x = int16_t(steps);
      input[J1_FIRE1 + keys] = button(RETRO_DEVICE_ID_JOYPAD_B);
      break;
    }
    case Controller::Keypad:
      for (int key = 0; key < KEYPAD_KEY_COUNT; ++key)
        if (frontend.input_state(0, RETRO_DEVICE_KEYBOARD, 0, KEYPAD_KEYS[port][key]))
          in.keypad = uint16_t(in.keypad | 1u << key);
      break;
    case Controller::TrakBall:
    case Controller::StMouse:
    case Controller::AmigaMouse:
      in.motion_x = frontend.input_state(retroPort, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X);
      in.motion_y = frontend.input_state(retroPort, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_Y);
      input[J1_FIRE1 + keys] =
          frontend.input_state(retroPort, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT) != 0;
      input[J1_FIRE2 + keys] =
          frontend.input_state(retroPort, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_RIGHT) != 0;
      break;
    case Controller::LightGun: {
      const int rows = console.region.pictureRows();
      const int32_t x =
          frontend.input_state(retroPort, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X);
      const int32_t y =
          frontend.input_state(retroPort, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_Y);
      const bool off =
          frontend.input_state(retroPort, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN);
      in.gun_x = off ? -1 : int16_t(std::min<int32_t>(WIDTH - 1, (x + 0x7FFF) * WIDTH / 0xFFFF));
      in.gun_y = off ? -1 : int16_t(std::min<int32_t>(rows - 1, (y + 0x7FFF) * rows / 0xFFFF));
      in.gun_trigger =
          frontend.input_state(retroPort, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_TRIGGER) != 0;
      break;
    }
    default: break;
  }
  console.ports.setInput(port, in);

  if (port != 0) return;
  // The console's panel.
  const unsigned selectId = pad ? RETRO_DEVICE_ID_JOYPAD_L2 : RETRO_DEVICE_ID_JOYPAD_SELECT;
  const unsigned resetId = pad ? RETRO_DEVICE_ID_JOYPAD_R2 : RETRO_DEVICE_ID_JOYPAD_START;
  const unsigned pauseId = pad ? RETRO_DEVICE_ID_JOYPAD_L3 : RETRO_DEVICE_ID_JOYPAD_X;
  input[CONSOLE_SELECT] = button(selectId);
  input[CONSOLE_RESET] = button(resetId);
  input[CONSOLE_PAUSE] = button(pauseId);
  if (pad) return;
  // The difficulty switches slide: a press moves one to its other position.
  const unsigned slideIds[2] = {RETRO_DEVICE_ID_JOYPAD_L, RETRO_DEVICE_ID_JOYPAD_R};
  for (int side = 0; side < 2; ++side) {
    const bool down = button(slideIds[side]);
    if (down && !core->difficulty_held[side]) {
      uint8_t& position = input[LEFT_DIFFICULTY + side];
      position = position ? 0 : 1;
      showMessage(std::string(side ? "Right" : "Left") + " difficulty: " + (position ? "B" : "A"),
                  RETRO_LOG_INFO, 1000);
    }
    core->difficulty_held[side] = down;
  }
}

void readInput(Console& console) {
  frontend.input_poll();
  MachineInput& input = core->input;
  const uint8_t left = input[LEFT_DIFFICULTY], right = input[RIGHT_DIFFICULTY];
  input.fill(0);
  input[LEFT_DIFFICULTY] = left;
  input[RIGHT_DIFFICULTY] = right;
  for (int port = 0; port < 2; ++port) readPort(console, port, input);
}

// ---- Save memory.
void giveSaveMemory(Console& console) {
  std::memcpy(console.save_key.memory(), core->save_ram + SAVE_KEY_OFFSET, SaveKey::SIZE);
  console.save_key.clearChanged();
  std::memcpy(console.high_score.ram(), core->save_ram + HIGH_SCORE_OFFSET, HighScore::RAM_SIZE);
  console.high_score.clearRamChanged();
  core->save_ram_given = true;
}

void takeSaveMemory(Console& console) {
  if (console.save_key.changed()) {
    std::memcpy(core->save_ram + SAVE_KEY_OFFSET, console.save_key.memory(), SaveKey::SIZE);
    console.save_key.clearChanged();
  }
  if (console.high_score.ramChanged()) {
    std::memcpy(core->save_ram + HIGH_SCORE_OFFSET, console.high_score.ram(), HighScore::RAM_SIZE);
    console.high_score.clearRamChanged();
  }
}

// ---- The memory map: the console's RAM at its addresses, its two pages
// seen twice described twice over the same bytes, the High Score RAM and a
// cartridge's RAM at 0x4000 when there.
void addBlocks(std::vector<retro_memory_descriptor>& map, uint64_t flags, uint8_t* memory, uint32_t first,
               uint32_t end, uint32_t storedAt) {
  // Aligned blocks of a power of two each, which the front end's address
  // decoding takes without a select mask of our own.
  while (first < end) {
    uint32_t size = 1;
    while ((first & (size * 2 - 1)) == 0 && first + size * 2 <= end) size *= 2;
    retro_memory_descriptor block{};
    block.flags = flags;
    block.ptr = memory;
    block.offset = storedAt;
    block.start = first;
    block.select = ~size_t(size - 1) & 0xFFFF;
    block.len = size;
    block.addrspace = nullptr;
    map.push_back(block);
    storedAt += size;
    first += size;
  }
}

void describeMemory(Console& console) {
  std::vector<retro_memory_descriptor>& map = core->memory_map;
  map.clear();
  uint8_t* memory = console.memory.base();
  addBlocks(map, RETRO_MEMDESC_SYSTEM_RAM, memory, 0x0040, 0x0100, 0x0040);
  addBlocks(map, RETRO_MEMDESC_SYSTEM_RAM, memory, 0x0140, 0x0200, 0x0140);
  if (console.high_score.mapped())
    addBlocks(map, RETRO_MEMDESC_SAVE_RAM, memory, HighScore::RAM_ADDRESS,
              HighScore::RAM_ADDRESS + HighScore::RAM_SIZE, HighScore::RAM_ADDRESS);
  addBlocks(map, RETRO_MEMDESC_SYSTEM_RAM, memory, 0x1800, 0x2040, 0x1800);
  // 0x2040-0x20FF and 0x2140-0x21FF are the bytes of the zero page and the
  // stack: the program mostly reaches them there.
  addBlocks(map, RETRO_MEMDESC_SYSTEM_RAM, memory, 0x2040, 0x2100, 0x0040);
  addBlocks(map, RETRO_MEMDESC_SYSTEM_RAM, memory, 0x2100, 0x2140, 0x2100);
  addBlocks(map, RETRO_MEMDESC_SYSTEM_RAM, memory, 0x2140, 0x2200, 0x0140);
  addBlocks(map, RETRO_MEMDESC_SYSTEM_RAM, memory, 0x2200, 0x2800, 0x2200);
  if (console.cartridge.hasRamAt4000()) addBlocks(map, 0, memory, 0x4000, 0x8000, 0x4000);
  retro_memory_map description{map.data(), unsigned(map.size())};
  frontend.environment(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &description);
}

// ---- Cheats: "AAAA:VV" (hex address and value), or "AAAAVV", several
// joined by '+'.
bool parseCheat(const char* code, std::vector<std::pair<uint16_t, uint8_t>>& pokes) {
  std::string text(code ? code : "");
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('+', start);
    if (end == std::string::npos) end = text.size();
    std::string part;
    for (size_t i = start; i < end; ++i)
      if (text[i] != ' ' && text[i] != '-' && text[i] != ':') part += text[i];
    if (part.size() != 6 || part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    const unsigned long value = std::stoul(part, nullptr, 16);
    pokes.push_back({uint16_t(value >> 8), uint8_t(value)});
    start = end + 1;
  }
  return !pokes.empty();
}

void applyCheats(Console& console) {
  for (const Cheat& cheat : core->cheats)
    if (cheat.enabled)
      for (const auto& poke : cheat.pokes) console.memory.poke(poke.first, poke.second);
}

// ---- Finding the files the front end's folders hold.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The cartridge database: the player's copy in the system folder, else the
// one installed with the core (share/korvaxeon beside lib/libretro), else
// the one staged in the build tree beside the built core.
std::string findDatabase() {
  std::vector<std::string> places;
  if (!core->system_folder.empty()) places.push_back(core->system_folder + "/korvaxeon.dat");
  if (!core->core_path.empty()) {
    const std::string folder = folderOf(core->core_path);
    places.push_back(folder + "/" KORVAXEON_DATA_FROM_CORE "/korvaxeon.dat");
    places.push_back(folder + "/home/korvaxeon.dat");
  }
  for (const std::string& place : places)
    if (FileIo::isRegularFile(place)) return place;
  return std::string();
}

bool readSystemFile(const char* name, std::vector<uint8_t>& bytes, uint64_t maxSize) {
  if (core->system_folder.empty()) return false;
  const std::string path = core->system_folder + "/" + name;
  return FileIo::isRegularFile(path) && FileIo::readWholeFile(path, maxSize, bytes) == FileIo::ReadResult::Ok;
}

void prepareConsole(Console& console) {
  console.log.setSink(consoleLog);
  const std::string database = findDatabase();
  if (database.empty())
    logLine(RETRO_LOG_INFO, "no korvaxeon.dat found: headerless cartridges run with their defaults");
  console.database.setPath(database);
  std::vector<uint8_t> bytes;
  if (core->settings.bios && readSystemFile("7800.rom", bytes, 65535) &&
      console.bios.loadData(bytes.data(), uint32_t(bytes.size()))) {
    console.bios.enabled = true;
    logLine(RETRO_LOG_INFO, "boot ROM 7800.rom from the system folder");
  }
  bytes.clear();
  if (readSystemFile("hiscore.rom", bytes, HighScore::ROM_SIZE + 1) &&
      console.high_score.setRom(bytes.data(), bytes.size()))
    logLine(RETRO_LOG_INFO, "High Score Cartridge ROM hiscore.rom from the system folder");
  console.setRegion(core->settings.region);
  console.setFmRate(core->settings.fm_rate);
  for (int port = 0; port < 2; ++port) console.ports.setOverride(port, portOverride(port));
}

// After a reset or a state: the frame's timing may have changed with the system.
void followSystem(Console& console, bool tell) {
  const TvSystem system = console.region.state.system;
  if (tell && system != core->system) {
    retro_system_av_info info{};
    avInfoOf(console, info);
    frontend.environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &info);
  }
  core->system = system;
}

void applyPortChoices(Console& console) {
  for (int port = 0; port < 2; ++port) console.ports.setOverride(port, portOverride(port));
  console.ports.applyChoice(console.cartridge.info);
  describeInput();
}

void optionsChanged(Console* console) {
  Settings before = core->settings;
  readSettings(core->settings);
  if (!console) return;
  if (std::memcmp(before.port_choice, core->settings.port_choice, sizeof before.port_choice) != 0)
    applyPortChoices(*console);
  console->setRegion(core->settings.region);
  console->setFmRate(core->settings.fm_rate);
}

}  // namespace

// ---- The interface.
extern "C" {

unsigned retro_api_version(void) { return RETRO_API_VERSION; }

void retro_set_environment(retro_environment_t environment) {
  frontend.environment = environment;
  bool noGame = false;
  environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);

  static retro_controller_description types[DEVICE_CHOICE_COUNT];
  for (unsigned i = 0; i < DEVICE_CHOICE_COUNT; ++i)
    types[i] = {DEVICE_CHOICES[i].description, DEVICE_CHOICES[i].id};
  static const retro_controller_info ports[] = {
      {types, DEVICE_CHOICE_COUNT}, {types, DEVICE_CHOICE_COUNT}, {nullptr, 0}};
  environment(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info*>(ports));

  static std::vector<retro_core_option_v2_definition> definitions = optionDefinitions();
  unsigned version = 0;
  if (!environment(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version)) version = 0;
  if (version >= 2) {
    static retro_core_options_v2 options{OPTION_CATEGORIES, nullptr};
    options.definitions = definitions.data();
    environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options);
  } else {
    // Older front ends: "Description; first|second|..." with the default first.
    static std::vector<std::string> texts;
    static std::vector<retro_variable> variables;
    texts.clear();
    variables.clear();
    for (const retro_core_option_v2_definition& option : definitions) {
      if (!option.key) break;
      std::string text = std::string(option.desc) + "; " + option.default_value;
      for (const retro_core_option_value& value : option.values) {
        if (!value.value) break;
        if (std::strcmp(value.value, option.default_value) != 0) text += std::string("|") + value.value;
      }
      texts.push_back(text);
    }
    for (size_t i = 0; i < texts.size(); ++i) variables.push_back({definitions[i].key, texts[i].c_str()});
    variables.push_back({nullptr, nullptr});
    environment(RETRO_ENVIRONMENT_SET_VARIABLES, variables.data());
  }
}

void retro_set_video_refresh(retro_video_refresh_t video) { frontend.video = video; }
void retro_set_audio_sample(retro_audio_sample_t) {}
void retro_set_audio_sample_batch(retro_audio_sample_batch_t batch) { frontend.audio_batch = batch; }
void retro_set_input_poll(retro_input_poll_t poll) { frontend.input_poll = poll; }
void retro_set_input_state(retro_input_state_t state) { frontend.input_state = state; }

void retro_init(void) {
  retro_log_callback log{};
  if (frontend.environment && frontend.environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log))
    frontend.log = log.log;
  unsigned version = 0;
  if (frontend.environment && frontend.environment(RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION, &version))
    frontend.message_version = version;
  core = std::make_unique<Core>();
  std::memset(core->save_ram + SAVE_KEY_OFFSET, 0xFF, SaveKey::SIZE);  // an erased EEPROM
  std::memset(core->save_ram + HIGH_SCORE_OFFSET, 0, HighScore::RAM_SIZE);
  if (!frontend.environment) return;
  const char* folder = nullptr;
  if (frontend.environment(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &folder) && folder)
    core->system_folder = folder;
  const char* path = nullptr;
  if (frontend.environment(RETRO_ENVIRONMENT_GET_LIBRETRO_PATH, &path) && path) core->core_path = path;
  bool bitmasks = false;
  core->bitmasks = frontend.environment(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, &bitmasks);
}

void retro_deinit(void) {
  core.reset();
  frontend.log = nullptr;
}

void retro_get_system_info(retro_system_info* info) {
  *info = retro_system_info{};
  info->library_name = "Korvaxeon";
  info->library_version = KORVAXEON_VERSION;
  info->valid_extensions = "a78|bin|zip";
  info->need_fullpath = false;
  info->block_extract = true;  // the core takes the cartridge out of a zip itself, as the program does
}

void retro_get_system_av_info(retro_system_av_info* info) {
  *info = retro_system_av_info{};
  if (core && core->console) {
    avInfoOf(*core->console, *info);
    return;
  }
  info->geometry = {WIDTH, 224, WIDTH, MAX_HEIGHT, float(WIDTH * 6.0 / 7.0 / 224.0)};
  info->timing = {60.0, 31440.0};
}

void retro_set_controller_port_device(unsigned port, unsigned device) {
  if (!core || port > 1) return;
  core->devices[port] = deviceChoice(device) ? device : DEVICE_AUTO;
  if (core->console && core->loaded) applyPortChoices(*core->console);
}

bool retro_load_game(const retro_game_info* game) {
  if (!core || !game) return false;
  readSettings(core->settings);
  auto console = std::make_unique<Console>();
  core->console.reset();
  core->loaded = false;
  core->last_error.clear();
  prepareConsole(*console);
  // The file when the front end names one that is there, as every other
  // loader of the program reads it (a zip's cartridge entry, the .a78 rule);
  // else the bytes it read.
  const std::string path = game->path ? game->path : "";
  bool loaded;
  if (!path.empty() && FileIo::isRegularFile(path))
    loaded = console->loadCartridge(path);
  else if (game->data && game->size > 0 && game->size <= Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE)
    loaded = console->loadCartridge(static_cast<const uint8_t*>(game->data), uint32_t(game->size));
  else
    loaded = false;
  if (!loaded) {
    std::string why = console->cartridge.refusal();
    if (why.empty()) why = core->last_error;
    if (why.empty()) why = "the file cannot be read as a cartridge.";
    showMessage("Korvaxeon can't play " + (path.empty() ? std::string("this file") : path) + ": " + why,
                RETRO_LOG_ERROR, 6000);
    return false;
  }
  retro_pixel_format format = RETRO_PIXEL_FORMAT_RGB565;
  if (!frontend.environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    logLine(RETRO_LOG_ERROR, "the front end cannot take RGB565 pictures");
    return false;
  }
  for (int side = 0; side < 2; ++side) core->input[LEFT_DIFFICULTY + side] = core->settings.difficulty[side];
  core->difficulty_held[0] = core->difficulty_held[1] = false;
  core->save_ram_given = false;
  core->palette_given = false;
  core->console = std::move(console);
  core->loaded = true;
  core->system = core->console->region.state.system;
  fitPalette(*core->console);
  describeInput();
  describeMemory(*core->console);
  bool achievements = true;
  frontend.environment(RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS, &achievements);
  const CartridgeInfo& info = core->console->cartridge.info;
  logLine(RETRO_LOG_INFO, "cartridge \"" + info.title + "\" " + info.digest + ", " +
                              core->console->cartridge.mapperName() + (info.pokey ? ", POKEY" : ""));
  return true;
}

bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

void retro_unload_game(void) {
  if (!core) return;
  if (core->console) takeSaveMemory(*core->console);
  core->console.reset();
  core->loaded = false;
  core->memory_map.clear();
}

unsigned retro_get_region(void) {
  return core && core->console && core->console->region.state.system == TvSystem::Pal ? RETRO_REGION_PAL
                                                                                      : RETRO_REGION_NTSC;
}

void retro_reset(void) {
  if (!core || !core->console) return;
  Console& console = *core->console;
  console.setRegion(core->settings.region);
  console.reset();
  followSystem(console, true);
  describeMemory(console);
}

void retro_run(void) {
  if (!core || !core->console) return;
  Console& console = *core->console;
  bool updated = false;
  if (frontend.environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated)
    optionsChanged(&console);
  if (!core->save_ram_given)
    giveSaveMemory(console);  // the front end has filled it from its save file by now
  readInput(console);
  applyCheats(console);
  fitPalette(console);
  console.runFrame(core->input);
  takeSaveMemory(console);
  showPicture(console);
  playSound(console);
}

size_t retro_serialize_size(void) { return core && core->console ? core->console->stateSize() : 0; }

bool retro_serialize(void* data, size_t size) {
  if (!core || !core->console || !data) return false;
  const uint32_t capacity = size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
  return core->console->saveState(static_cast<uint8_t*>(data), capacity) != 0;
}

bool retro_unserialize(const void* data, size_t size) {
  if (!core || !core->console || !data || size > UINT32_MAX) return false;
  Console& console = *core->console;
  std::string why;
  if (!console.loadState(static_cast<const uint8_t*>(data), uint32_t(size), &why)) {
    logLine(RETRO_LOG_WARN, "state refused: " + why);
    return false;
  }
  // The difficulty switches stand where the state has them.
  const uint8_t switches = console.riot.ports.switches;
  core->input[LEFT_DIFFICULTY] = (switches & 0x40) ? 0 : 1;
  core->input[RIGHT_DIFFICULTY] = (switches & 0x80) ? 0 : 1;
  followSystem(console, true);
  return true;
}

void retro_cheat_reset(void) {
  if (core) core->cheats.clear();
}

void retro_cheat_set(unsigned index, bool enabled, const char* code) {
  if (!core || index > 1024) return;
  Cheat cheat;
  cheat.enabled = enabled;
  if (!parseCheat(code, cheat.pokes)) {
    showMessage(
        std::string("Korvaxeon cheats are AAAA:VV (hex address and value), not ") + (code ? code : ""),
        RETRO_LOG_WARN);
    return;
  }
  if (core->cheats.size() <= index) core->cheats.resize(index + 1);
  core->cheats[index] = cheat;
}

void* retro_get_memory_data(unsigned id) {
  if (!core) return nullptr;
  if (id == RETRO_MEMORY_SAVE_RAM) return core->save_ram;
  if (id == RETRO_MEMORY_SYSTEM_RAM && core->console)
    return core->console->memory.base() + SYSTEM_RAM_ADDRESS;
  return nullptr;
}

size_t retro_get_memory_size(unsigned id) {
  if (!core) return 0;
  if (id == RETRO_MEMORY_SAVE_RAM) return SAVE_RAM_SIZE;
  if (id == RETRO_MEMORY_SYSTEM_RAM && core->console) return SYSTEM_RAM_SIZE;
  return 0;
}

}  // extern "C"
