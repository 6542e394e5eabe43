// The settings, keyboard, joystick and cheat files, in a temporary home folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Cheats.h"
#include "FileIo.h"
#include "Input.h"
#include "Platform.h"
#include "Profiles.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "TestSupport.h"

namespace {

// No temporary of a save is left in the folder of path.
bool no_temporaries(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder))
    if (FileIo::isOurTemporaryName(entry.path().filename().string())) return false;
  return true;
}

std::string read_text(const std::string& path) {
  test::Bytes bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}
void write_text(const std::string& path, const std::string& text) {
  test::writeFile(path, test::Bytes(text.begin(), text.end()));
}

class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_dir_ = here;
    ASSERT_EQ(chdir(home_.path().c_str()), 0);
    for (const char* folder : {"set", "kbd", "joy", "cht"}) ASSERT_EQ(mkdir(folder, 0755), 0);
    settings_set_startup_values();
    joystick_reset();
    clock_set_mhz(200);
    session().clock_applied = 200;
    keymap_reset_defaults();
    cheats_clear();
    session().game_name = "default";
  }
  void TearDown() override {
    session().game_name = "default";
    clock_set_mhz(200);
    ASSERT_EQ(chdir(previous_dir_.c_str()), 0);
  }

  test::TempDir home_;
  std::string previous_dir_;
};

TEST_F(ProfilesTest, SettingsFileRoundTrip) {
  session().settings.cpu_clock_mhz = 300;
  session().settings.swap_analog = 1;
  session().settings.keyboard_see_through = 0;
  session().settings.skip_frames = 5;
  session().settings.show_fps = 1;
  session().settings.sound_on = 0;
  session().settings.speed_limit_fps = 30;
  session().settings.auto_fire_period = 12;
  session().settings.auto_fire_button = 1;  // a joystick-file field: not in here
  volume_set_level(64);                     // the main menu's: saved with the rest
  session().settings.port1_device = 3;      // paddles
  session().settings.port2_device = PORT_DEVICE_AUTO;
  session().settings.dpad_speed = 5;
  session().settings.region = 2;
  session().settings.window_scale = 2;
  session().settings.full_screen = 1;
  ASSERT_TRUE(save_settings());
  EXPECT_EQ(read_text("set/default.set"),
            "atari_snd_enable=0\natari_view_fps=1\natari_speed_limiter=30\npsp_skip_max_frame=5\n"
            "atari_render_mode=0\nquillet_trans=0\npsp_reverse_analog=1\natari_auto_fire_period=12\n"
            "psp_cpu_clock=300\natari_port1_device=3\natari_port2_device=-1\natari_dpad_speed=5\n"
            "atari_region=2\nrewind_seconds=60\nfast_forward_speed=4\nfast_forward_toggle=0\n"
            "atari_volume=64\nwindow_scale=2\nwindow_full_screen=1\n");
  EXPECT_TRUE(no_temporaries("set/default.set"));

  Settings saved = session().settings;
  settings_set_startup_values();
  session().clock_applied = 200;
  volume_set_level(VOLUME_START);
  load_settings_file("./set/default.set");
  EXPECT_EQ(volume_get(), 64) << "the volume read is applied";
  EXPECT_EQ(session().settings.cpu_clock_mhz, saved.cpu_clock_mhz);
  EXPECT_EQ(session().settings.swap_analog, saved.swap_analog);
  EXPECT_EQ(session().settings.keyboard_see_through, saved.keyboard_see_through);
  EXPECT_EQ(session().settings.skip_frames, saved.skip_frames);
  EXPECT_EQ(session().settings.show_fps, saved.show_fps);
  EXPECT_EQ(session().settings.sound_on, saved.sound_on);
  EXPECT_EQ(session().settings.speed_limit_fps, saved.speed_limit_fps);
  EXPECT_EQ(session().settings.auto_fire_period, saved.auto_fire_period);
  EXPECT_EQ(session().settings.auto_fire_button, 0);
  EXPECT_EQ(session().settings.port1_device, 3);
  EXPECT_EQ(session().settings.port2_device, PORT_DEVICE_AUTO);
  EXPECT_EQ(session().settings.dpad_speed, 5);
  EXPECT_EQ(session().settings.region, 2);
  EXPECT_EQ(session().settings.window_scale, 2);
  EXPECT_EQ(session().settings.full_screen, 1);
  EXPECT_EQ(session().clock_applied, 300) << "the reader applies the clock it read";
  EXPECT_EQ(clock_current_mhz(), 300);
}

TEST_F(ProfilesTest, PortDevicesComeOnlyFromTheGamesOwnFile) {
  // The previous game chose devices; the next game's file predates the
  // ports' settings, then a game has no file at all, then one holds a number
  // that is no device.
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file
    int32_t port1, port2;
  };
  const Case cases[] = {
      {"a file without the keys", "psp_cpu_clock=200\natari_dpad_speed=4\n", PORT_DEVICE_AUTO,
       PORT_DEVICE_AUTO},
      {"no file", nullptr, PORT_DEVICE_AUTO, PORT_DEVICE_AUTO},
      {"one port set", "atari_port2_device=7\n", PORT_DEVICE_AUTO, 7},
      {"no device number", "atari_port1_device=99\natari_port2_device=-5\n", 99, -5},
  };
  for (const Case& c : cases) {
    std::remove("set/default.set");
    if (c.content) write_text("set/default.set", c.content);
    session().settings.port1_device = 3;
    session().settings.port2_device = 6;
    load_settings_file("./set/default.set");
    EXPECT_EQ(session().settings.port1_device, c.port1) << c.what;
    EXPECT_EQ(session().settings.port2_device, c.port2) << c.what;
  }
}

// A file written before the window had settings leaves them at their
// defaults; an odd factor is held to 1..8.
TEST_F(ProfilesTest, WindowSettingsDefaultWhenAbsentAndAreHeldToTheirRange) {
  struct Case {
    const char* content;
    int32_t scale, full_screen;
  };
  const Case cases[] = {
      {"psp_cpu_clock=200\natari_auto_fire_period=12\n", 3, 0},
      {"window_scale=0\nwindow_full_screen=7\n", 1, 1},
      {"window_scale=40\n", 8, 0},
  };
  for (const Case& c : cases) {
    settings_set_startup_values();
    write_text("set/default.set", c.content);
    load_settings_file("./set/default.set");
    EXPECT_EQ(session().settings.window_scale, c.scale) << c.content;
    EXPECT_EQ(session().settings.full_screen, c.full_screen) << c.content;
  }
}

struct LineCase {
  const char* what;
  std::string content;
  int32_t clock;  // psp_cpu_clock after reading (200 when untouched)
};

std::string padded(const std::string& head, size_t length, const std::string& tail) {
  return head + std::string(length - head.size() - tail.size(), ' ') + tail;
}

const std::vector<LineCase> LINE_CASES = {
    {"capitals in the key", "PSP_CPU_CLOCK=300\n", 300},
    {"space before '='", "psp_cpu_clock =300\n", 200},
    {"space before the key", " psp_cpu_clock=300\n", 200},
    {"letters after the number", "psp_cpu_clock=300MHz\n", 300},
    {"space and sign before the number", "psp_cpu_clock=  +310\n", 310},
    {"no digits: skipped, the clock kept", "psp_cpu_clock=MHz\n", 200},
    {"comment line", "#psp_cpu_clock=300\n", 200},
    {"no '='", "psp_cpu_clock:300\n", 200},
    {"unknown key", "psp_cpu_clockx=300\npsp=1\n=5\n", 200},
    {"later line wins", "psp_cpu_clock=300\npsp_cpu_clock=310\n", 310},
    {"last line without newline", "atari_vsync=1\npsp_cpu_clock=340", 340},
    {"too large for 32 bits", "psp_cpu_clock=99999999999\n", INT32_MAX},
    {"CRLF", "atari_vsync=1\r\npsp_cpu_clock=310\r\n", 310},
    {"cut at the first CR", "psp_cpu_clock=3\r10\n", 3},
    {"CR-only line ends: one line", "atari_vsync=1\rpsp_cpu_clock=300\r", 200},
    {"NUL ends the line",
     std::string("psp_cpu_clock=3\0"
                 "10\n",
                 18),
     3},
    {"NUL first", std::string("\0psp_cpu_clock=300\npsp_cpu_clock=320\n", 37), 320},
    {"only NULs", std::string(700, '\0'), 200},
    {"511 characters", padded("psp_cpu_clock=", 511, "320") + "\n", 320},
    {"512 characters: the last is not read", padded("psp_cpu_clock=", 512, "3201") + "\n", 320},
    {"600-character line", padded("psp_cpu_clock=340", 600, "") + "\n", 340},
    {"the line after a 600-character line", std::string(600, 'x') + "\npsp_cpu_clock=350\n", 350},
    {"the tail of a long comment is no setting", std::string(511, '#') + "psp_cpu_clock=330\n", 200},
    {"empty file", "", 200},
};

TEST_F(ProfilesTest, SettingsLineSyntax) {
  for (const LineCase& c : LINE_CASES) {
    SCOPED_TRACE(c.what);
    session().settings.cpu_clock_mhz = 200;
    session().clock_applied = 200;
    write_text("set/default.set", c.content);
    load_settings_file("set/default.set");
    EXPECT_EQ(session().settings.cpu_clock_mhz, c.clock);
  }
}

struct ClampCase {
  const char* line;
  int32_t Settings::*field;
  int32_t expected;
};

TEST_F(ProfilesTest, OutOfRangeValuesThatWouldDoHarmAreHeldToTheMenusRange) {
  const ClampCase cases[] = {
      {"atari_auto_fire_period=-1", &Settings::auto_fire_period, 0},
      {"atari_auto_fire_period=50", &Settings::auto_fire_period, 19},
      {"atari_auto_fire_period=19", &Settings::auto_fire_period, 19},
      {"psp_skip_max_frame=99", &Settings::skip_frames, 25},
      {"psp_skip_max_frame=-2", &Settings::skip_frames, 0},
      {"atari_speed_limiter=-3", &Settings::speed_limit_fps, 0},
      {"atari_speed_limiter=500", &Settings::speed_limit_fps, 60},
      {"atari_render_mode=2", &Settings::render_mode, 0},
      {"atari_region=3", &Settings::region, 2},
      {"atari_region=-1", &Settings::region, 0},
      // Switches are stored as read: any non-zero value means on.
      {"atari_view_fps=7", &Settings::show_fps, 7},
      {"quillet_trans=-5", &Settings::keyboard_see_through, -5},
      // The clock control ignores what it cannot set.
      {"psp_cpu_clock=1000", &Settings::cpu_clock_mhz, 1000},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.line);
    write_text("set/default.set", std::string(c.line) + "\n");
    load_settings_file("set/default.set");
    EXPECT_EQ(session().settings.*c.field, c.expected);
  }
  write_text("joy/default.joy", "atari_auto_fire_period=-1\n");
  ASSERT_TRUE(load_joystick_file("joy/default.joy"));
  EXPECT_EQ(session().settings.auto_fire_period, 0);
}

// A settings file as the program wrote it before its rows took the menu's
// order, with the retired Vsync switch: every value comes in, the retired key
// is passed over without a word.
TEST_F(ProfilesTest, SettingsFilesOfTheEarlierLayoutLoadWhole) {
  write_text("set/earlier.set",
             "psp_cpu_clock=300\npsp_reverse_analog=1\nquillet_trans=0\npsp_skip_max_frame=5\n"
             "atari_view_fps=1\natari_snd_enable=0\natari_render_mode=0\natari_vsync=1\n"
             "atari_speed_limiter=30\natari_auto_fire_period=12\natari_volume=64\n"
             "atari_port1_device=3\natari_port2_device=-1\natari_dpad_speed=5\natari_region=2\n"
             "window_scale=2\nwindow_full_screen=1\n");
  testing::internal::CaptureStderr();
  load_settings_file("set/earlier.set");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const Settings& read = session().settings;
  const struct {
    int32_t Settings::*field;
    int32_t value;
  } expected[] = {
      {&Settings::cpu_clock_mhz, 300},
      {&Settings::swap_analog, 1},
      {&Settings::keyboard_see_through, 0},
      {&Settings::skip_frames, 5},
      {&Settings::show_fps, 1},
      {&Settings::sound_on, 0},
      {&Settings::speed_limit_fps, 30},
      {&Settings::auto_fire_period, 12},
      {&Settings::volume, 64},
      {&Settings::port1_device, 3},
      {&Settings::port2_device, -1},
      {&Settings::dpad_speed, 5},
      {&Settings::region, 2},
      {&Settings::window_scale, 2},
      {&Settings::full_screen, 1},
  };
  for (const auto& e : expected) EXPECT_EQ(read.*e.field, e.value);
  EXPECT_EQ(volume_get(), 64);
}

// A line that is no setting is named on stderr with its file and number and
// skipped; the lines around it are read, and the value it meant keeps the
// one it had. Blank lines, comments and keys no setting has pass in silence.
TEST_F(ProfilesTest, AMalformedLineIsNamedAndSkipped) {
  const struct {
    const char* line;
    const char* message;  // nullptr: none
  } cases[] = {
      {"psp_cpu_clock 300", "set/bad.set line 2 skipped: no '=' in it\n"},
      {"=300", "set/bad.set line 2 skipped: no name before '='\n"},
      {"psp_cpu_clock=MHz", "set/bad.set line 2 skipped: no number after '='\n"},
      {"psp_cpu_clock=", "set/bad.set line 2 skipped: no number after '='\n"},
      {"   ", nullptr},
      {"# psp_cpu_clock 300", nullptr},
      {"atari_vsync=1", nullptr},
      {"some_later_setting=4", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    session().settings.cpu_clock_mhz = 250;
    session().settings.dpad_speed = 3;
    session().settings.skip_frames = 0;
    write_text("set/bad.set", std::string("atari_dpad_speed=6\n") + c.line + "\npsp_skip_max_frame=4\n");
    testing::internal::CaptureStderr();
    load_settings_file("set/bad.set");
    const std::string errors = testing::internal::GetCapturedStderr();
    if (c.message)
      EXPECT_EQ(errors, std::string("korvaxeon: ") + c.message);
    else
      EXPECT_EQ(errors, "");
    EXPECT_EQ(session().settings.cpu_clock_mhz, 250);
    EXPECT_EQ(session().settings.dpad_speed, 6);
    EXPECT_EQ(session().settings.skip_frames, 4);
  }
  // The keyboard file's reader goes by the same rule.
  write_text("kbd/bad.kbd", "B=5\nA\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(load_keyboard_file("kbd/bad.kbd"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "korvaxeon: kbd/bad.kbd line 2 skipped: no '=' in it\n");
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_B], J1_FIRE2);
}

// The region is each game's own: a file written before it existed, or no
// file at all, reads as auto, whatever the game before had.
TEST_F(ProfilesTest, RegionMissingFromTheFileOrNoFileReadsAsAuto) {
  write_text("set/old.set", "atari_vsync=1\n");
  const struct {
    const char* what;
    const char* path;
  } cases[] = {{"a file without the key", "set/old.set"}, {"no file", "set/missing.set"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session().settings.region = 2;
    load_settings_file(c.path);
    EXPECT_EQ(session().settings.region, 0);
  }
}

TEST_F(ProfilesTest, SettingsReaderAppliesTheClockOnlyWhenItChanges) {
  uint32_t programmed = clock_program_count();
  write_text("set/a.set", "psp_cpu_clock=200\n");
  load_settings_file("set/a.set");
  EXPECT_EQ(clock_program_count(), programmed) << "the clock already applied is not reprogrammed";

  write_text("set/b.set", "psp_cpu_clock=300\n");
  load_settings_file("set/b.set");
  EXPECT_EQ(session().clock_applied, 300);
  EXPECT_EQ(clock_current_mhz(), 300);
  EXPECT_EQ(clock_program_count(), programmed + 1);

  write_text("set/c.set", "psp_cpu_clock=1000\n");
  load_settings_file("set/c.set");
  EXPECT_EQ(session().clock_applied, 1000) << "recorded as applied";
  EXPECT_EQ(clock_current_mhz(), 300) << "but ignored by the clock control";

  session().settings.cpu_clock_mhz = 250;
  session().clock_applied = 300;
  load_settings_file("set/missing.set");
  EXPECT_EQ(session().clock_applied, 300) << "a missing file applies nothing";
  EXPECT_EQ(session().settings.cpu_clock_mhz, 250);
  load_settings_file(nullptr);
}

TEST_F(ProfilesTest, KeyboardFileStartsFromTheBuiltInMapping) {
  for (auto& layer : session().keymap)
    for (int32_t& entry : layer) entry = KEY_NONE;
  session().input.shift_l = true;
  write_text("kbd/default.kbd", "UP=12\n");
  ASSERT_TRUE(load_keyboard_file("kbd/default.kbd"));
  Keymap expected;
  std::memcpy(expected, keymap_default, sizeof expected);
  expected[KEYMAP_NORMAL][INPUT_UP] = 12;
  EXPECT_EQ(std::memcmp(session().keymap, expected, sizeof expected), 0)
      << "the other 50 entries are the defaults";
  EXPECT_FALSE(session().input.shift_l);

  write_text("kbd/b.kbd",
             "l_x=5\nR_B=0\nJoy_Left=6\nA=99\nY=-4\nX=-3\nB=27\nL_SELECT=4\nR_UNKNOWN=1\nLL_UP=1\nR_ =1\n");
  ASSERT_TRUE(load_keyboard_file("kbd/b.kbd"));
  EXPECT_EQ(session().keymap[KEYMAP_L][INPUT_X], 5);
  EXPECT_EQ(session().keymap[KEYMAP_R][INPUT_B], 0);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_JOY_LEFT], 6);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_A], KEY_NONE) << "no console key 99";
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_Y], KEY_NONE) << "no entry -4";
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_X], KEY_SHIFT_R);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_B], C_AUTOFIREB);
  EXPECT_EQ(session().keymap[KEYMAP_L][INPUT_SELECT], 4);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], J1_UP) << "the previous file's UP=12 is gone";

  Keymap before;
  std::memcpy(before, session().keymap, sizeof before);
  EXPECT_FALSE(load_keyboard_file("kbd/missing.kbd"));
  EXPECT_EQ(std::memcmp(session().keymap, before, sizeof before), 0);
}

TEST_F(ProfilesTest, KeyboardFileRoundTrip) {
  session().keymap[KEYMAP_NORMAL][INPUT_B] = J1_FIRE2;
  session().keymap[KEYMAP_L][INPUT_JOY_FIRE] = C_SCREEN;
  session().keymap[KEYMAP_R][INPUT_JOY_LEFT] = KEY_NONE;
  ASSERT_TRUE(save_keyboard());
  std::string text = read_text("kbd/default.kbd");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
  EXPECT_EQ(text.substr(0, 21), "UP=3\nRIGHT=0\nDOWN=2\nL");
  EXPECT_NE(text.find("\nB=5\n"), std::string::npos);
  EXPECT_NE(text.find("\nLTRIGGER=-2\n"), std::string::npos);
  EXPECT_NE(text.find("\nL_UP=" + std::to_string(C_PAUSEPLAY) + "\n"), std::string::npos);
  EXPECT_NE(text.find("\nL_JOY_FIRE=26\n"), std::string::npos);
  ASSERT_GT(text.size(), 15u);
  EXPECT_EQ(text.substr(text.size() - 15), "\nR_JOY_LEFT=-1\n");

  Keymap saved;
  std::memcpy(saved, session().keymap, sizeof saved);
  keymap_reset_defaults();
  ASSERT_TRUE(load_keyboard_file("kbd/default.kbd"));
  EXPECT_EQ(std::memcmp(session().keymap, saved, sizeof saved), 0);
}

TEST_F(ProfilesTest, JoystickFileRoundTrip) {
  session().settings.swap_analog = 1;
  session().settings.auto_fire_period = 3;
  session().settings.auto_fire_button = 1;
  ASSERT_TRUE(save_joystick());
  EXPECT_EQ(read_text("joy/default.joy"),
            "psp_reverse_analog=1\natari_auto_fire_period=3\natari_auto_fire_button=1\n");
  joystick_reset();
  ASSERT_TRUE(load_joystick_file("joy/default.joy"));
  EXPECT_EQ(session().settings.swap_analog, 1);
  EXPECT_EQ(session().settings.auto_fire_period, 3);
  EXPECT_EQ(session().settings.auto_fire_button, 1);

  write_text("joy/other.joy", "psp_cpu_clock=400\nATARI_AUTO_FIRE_BUTTON=0\n");
  ASSERT_TRUE(load_joystick_file("joy/other.joy"));
  EXPECT_EQ(session().settings.cpu_clock_mhz, 200) << "not a joystick key";
  EXPECT_EQ(session().settings.auto_fire_button, 0);
  EXPECT_FALSE(load_joystick_file("joy/missing.joy"));
}

struct CheatRow {
  int state;
  uint16_t address;
  uint8_t value;
  const char* comment;
};

TEST_F(ProfilesTest, CheatFileLines) {
  write_text("cht/default.cht",
             "1,1840,63,Lives\n"
             "2,0x00f0,0xff,Disabled one\n"
             "0,1234,56,state 0 is no cheat\n"
             "# 1,1,1,comment line\n"
             "1,zz,1,bad address\n"
             "x,10,1,bad state\n"
             "1,10,1\n"
             "1,10,gg,bad value\n"
             "1,2a,7,a,b,c\n"
             "3,20,8,odd state\r\n"
             "1,1FFFF,1FF,wide\n"
             "1,30,9,123456789012345678901234567890\n"
             "\n"
             "1,40,1,\n"
             "256,41,1,state 0 in the low byte\n"
             "1,50,2,eighth\n"
             "1,60,3,ninth\n"
             "1,70,4,tenth\n"
             "1,80,5,eleventh: not read\n");
  cheat_table()[9].state = CHEAT_ENABLED;
  load_cheat_file("cht/default.cht");
  const CheatRow expected[CHEAT_COUNT] = {
      {1, 0x1840, 0x63, "Lives"}, {2, 0x00f0, 0xff, "Disabled one"},
      {1, 0x002a, 0x07, "a,b,c"}, {3, 0x0020, 0x08, "odd state"},
      {1, 0xffff, 0xff, "wide"},  {1, 0x0030, 0x09, "123456789012345678901234"},
      {1, 0x0040, 0x01, ""},      {1, 0x0050, 0x02, "eighth"},
      {1, 0x0060, 0x03, "ninth"}, {1, 0x0070, 0x04, "tenth"},
  };
  for (int k = 0; k < CHEAT_COUNT; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cheat_table()[k].state, expected[k].state);
    EXPECT_EQ(cheat_table()[k].address, expected[k].address);
    EXPECT_EQ(cheat_table()[k].value, expected[k].value);
    EXPECT_STREQ(cheat_table()[k].comment, expected[k].comment);
  }

  std::string eleven;
  for (int k = 0; k < 11; ++k) eleven += "1," + std::to_string(k) + ",1,cheat " + std::to_string(k) + "\n";
  write_text("cht/full.cht", eleven);
  load_cheat_file("cht/full.cht");
  EXPECT_STREQ(cheat_table()[9].comment, "cheat 9");
  EXPECT_EQ(cheat_table()[9].address, 9);

  load_cheat_file("cht/missing.cht");
  for (const CheatEntry& cheat : cheat_table())
    EXPECT_EQ(cheat.state, CHEAT_EMPTY) << "a missing file empties the table";
}

TEST_F(ProfilesTest, CheatFileRoundTripKeepsDisabledAndDropsEmpty) {
  write_text("cht/default.cht", "1,1840,63,Lives, many\n2,f0,ff,Off\n1,2000,1,Dropped\n");
  load_cheat_file("cht/default.cht");
  cheat_table()[2].state = CHEAT_EMPTY;
  ASSERT_TRUE(save_cheats());
  EXPECT_EQ(read_text("cht/default.cht"), "1,1840,63,Lives, many\n2,f0,ff,Off\n");
  load_cheat_file("cht/default.cht");
  EXPECT_EQ(cheat_table()[1].state, CHEAT_DISABLED) << "stays disabled";
  EXPECT_STREQ(cheat_table()[0].comment, "Lives, many");
  EXPECT_EQ(cheat_table()[2].state, CHEAT_EMPTY);
}

TEST_F(ProfilesTest, ResetSettingsKeepsSomeFieldsAndResetsTheRest) {
  session().settings.cpu_clock_mhz = 300;
  session().settings.swap_analog = 1;
  session().settings.keyboard_see_through = 0;
  session().settings.skip_frames = 4;
  session().settings.show_fps = 1;
  session().settings.sound_on = 0;
  session().settings.speed_limit_fps = 20;
  session().settings.auto_fire_period = 15;
  session().settings.auto_fire_button = 1;
  session().settings.auto_fire_on = 1;
  session().auto_fire_holding = 1;
  session().settings.active_joystick = 1;
  session().screenshot_number = 7;
  clock_set_mhz(300);
  session().clock_applied = 300;
  session().machine_input[J2_FIRE2] = 1;  // held down by auto-fire (button 2 of player 2)
  reset_settings();
  EXPECT_EQ(session().machine_input[J2_FIRE2], 0) << "auto-fire lets go of the button it held";
  EXPECT_EQ(session().settings.cpu_clock_mhz, 200);
  EXPECT_EQ(session().settings.swap_analog, 0);
  EXPECT_EQ(session().settings.keyboard_see_through, 1);
  EXPECT_EQ(session().settings.show_fps, 0);
  EXPECT_EQ(session().settings.sound_on, 1);
  EXPECT_EQ(session().settings.render_mode, 0);
  EXPECT_EQ(session().settings.speed_limit_fps, 60);
  EXPECT_EQ(session().settings.auto_fire_period, 6);
  EXPECT_EQ(session().settings.auto_fire_on, 0);
  EXPECT_EQ(session().auto_fire_holding, 0);
  EXPECT_EQ(session().clock_applied, 200);
  EXPECT_EQ(clock_current_mhz(), 200);
  // Kept:
  EXPECT_EQ(session().settings.skip_frames, 4);
  EXPECT_EQ(session().settings.auto_fire_button, 1);
  EXPECT_EQ(session().settings.active_joystick, 1);
  EXPECT_EQ(session().screenshot_number, 7) << "the next screenshot follows the folder";
}

TEST_F(ProfilesTest, WithoutFilesTheAutoFirePeriodIs10AndAfterResetIt6) {
  load_startup_profiles();
  EXPECT_EQ(session().settings.auto_fire_period, 10);
  EXPECT_EQ(session().settings.cpu_clock_mhz, 200);
  reset_settings();
  EXPECT_EQ(session().settings.auto_fire_period, 6);
}

TEST_F(ProfilesTest, JoystickWinsAtStartUpAndSettingsWinAfterAGameLoad) {
  write_text("set/default.set", "psp_reverse_analog=0\natari_auto_fire_period=5\npsp_cpu_clock=320\n");
  write_text("joy/default.joy", "psp_reverse_analog=1\natari_auto_fire_period=7\n");
  write_text("kbd/default.kbd", "B=5\n");
  write_text("cht/default.cht", "1,10,1,one\n");
  load_startup_profiles();
  EXPECT_EQ(session().settings.swap_analog, 1);
  EXPECT_EQ(session().settings.auto_fire_period, 7);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_B], J1_FIRE2);
  EXPECT_EQ(cheat_table()[0].state, CHEAT_ENABLED);
  EXPECT_EQ(session().clock_applied, 320);
  EXPECT_EQ(clock_current_mhz(), 320);

  load_game_profiles();
  EXPECT_EQ(session().settings.swap_analog, 0);
  EXPECT_EQ(session().settings.auto_fire_period, 5);

  // A game with none of its own files keeps the values in force, but no cheats.
  session().game_name = "other";
  session().keymap[KEYMAP_NORMAL][INPUT_A] = C_FPS;
  load_game_profiles();
  EXPECT_EQ(session().settings.auto_fire_period, 5);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_A], C_FPS);
  EXPECT_EQ(cheat_table()[0].state, CHEAT_EMPTY);
}

TEST_F(ProfilesTest, NamesTooLongForAPathAreRefused) {
  session().game_name = std::string(250, 'g');  // "./set/" + name + ".set" passes 255 characters
  session().settings.auto_fire_period = 3;
  write_text("cht/default.cht", "1,10,1,one\n");
  load_cheat_file("cht/default.cht");
  ASSERT_EQ(cheat_table()[0].state, CHEAT_ENABLED);
  EXPECT_FALSE(save_settings());
  EXPECT_FALSE(save_keyboard());
  EXPECT_FALSE(save_joystick());
  EXPECT_FALSE(save_cheats());
  load_startup_profiles();
  load_game_profiles();
  EXPECT_EQ(session().settings.auto_fire_period, 3);
  EXPECT_EQ(cheat_table()[0].state, CHEAT_EMPTY) << "the previous game's cheats do not carry over";
  for (const char* folder : {"set", "kbd", "joy", "cht"}) {
    std::string listing;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      listing += entry.path().string() + " ";
    EXPECT_EQ(listing, std::string(folder) == "cht" ? "cht/default.cht " : "") << folder;
  }

  session().game_name = std::string(245, 'g');  // exactly 255 characters: accepted
  EXPECT_TRUE(save_settings());
  EXPECT_TRUE(file_exists("./set/" + session().game_name + ".set"));
}

struct Writer {
  const char* path;
  bool (*save)();
};
const Writer WRITERS[] = {
    {"set/default.set", save_settings},
    {"kbd/default.kbd", save_keyboard},
    {"joy/default.joy", save_joystick},
    {"cht/default.cht", save_cheats},
};

TEST_F(ProfilesTest, AFailedWriteKeepsThePreviousFile) {
  cheat_table()[0].state = CHEAT_ENABLED;
  for (const Writer& writer : WRITERS) {
    SCOPED_TRACE(writer.path);
    write_text(writer.path, "previous\n");
    // The new file cannot even be started, or fails half-way as on a full disk.
    for (FileIo::FailureStage stage : {FileIo::FailureStage::Create, FileIo::FailureStage::Complete}) {
      FileIo::injectWriteFailure(writer.path, stage);
      EXPECT_FALSE(writer.save());
      FileIo::injectWriteFailure("", FileIo::FailureStage::None);
      EXPECT_EQ(read_text(writer.path), "previous\n");
      EXPECT_TRUE(no_temporaries(writer.path));
    }
    EXPECT_TRUE(writer.save());
    EXPECT_NE(read_text(writer.path), "previous\n");
  }
}

}  // namespace
