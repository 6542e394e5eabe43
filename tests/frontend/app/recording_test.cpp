// Input recording in the running program: started and stopped from the main
// menu with real key events, played with real key events, and replayed by the
// runner to the same picture.
#include "Recording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "App.h"
#include "Audio.h"
#include "Controllers.h"
#include "Device.h"
#include "DeviceCarts.h"
#include "Input.h"
#include "InputRecording.h"
#include "MainMenu.h"
#include "Maria.h"
#include "Menu.h"
#include "Paths.h"
#include "PlayedGame.h"
#include "Region.h"
#include "SafeFile.h"
#include "SaveState.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

#ifndef KORVAXEON_RUNNER
#error "the build gives the runner"
#endif

constexpr int RECORD_ENTRY = 13;  // the main menu's "Record input" / "Stop recording"
constexpr SDLKey K_SELECT = SDLK_ESCAPE, K_B = SDLK_LALT, K_Y = SDLK_LSHIFT;

// The cartridge that shows the joystick ports' bytes as text: what is held
// changes the picture.
const char GAME[] = "./roms/buttons.a78";
const char RECORDING[] = "./roms/buttons.input";

std::vector<std::string> lines_of(const std::string& path) {
  const test::Bytes bytes = test::readFile(path);
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t byte : bytes) {
    if (byte != '\n') {
      line += char(byte);
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  return lines;
}

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::startProgram();
    ASSERT_EQ(test::playGame("buttons.a78"), GAME);
  }
  void TearDown() override { test::stopProgram(); }

  // SELECT opens the main menu during the next step of play; there the entry
  // is taken with B, and the menu is left with Y unless the entry left it.
  static void use_record_entry(bool then_leave) {
    main_menu_item = RECORD_ENTRY;
    test::tapKeys({K_SELECT, K_B});
    if (then_leave) test::tapKeys({K_Y});
  }

  // The pass that reads SELECT opens the menu; the menu takes the passes
  // until it has left, then a frame of play runs.
  static void play_through_menu() {
    EXPECT_FALSE(app_play_frame()) << "the menu did not open";
    bool played = false;
    for (int pass = 0; pass < 100 && !played; ++pass) played = app_step();
    EXPECT_TRUE(played) << "the menu did not leave";
  }

  test::FrontEndHome home;
};

std::string hash_line(int frame, uint64_t hash) {
  char text[40];
  std::snprintf(text, sizeof text, "%d %016llx", frame, static_cast<unsigned long long>(hash));
  return text;
}

// The player holds RIGHT for ten frames, then fire 1 for five, then nothing;
// the runner replays the file to the same picture in every frame, on the
// console the cartridge names and on the one the game's setting picks.
TEST_F(RecordingTest, RecordedInputReplaysThroughTheRunnerToTheSamePictures) {
  const struct {
    const char* what;
    RegionChoice setting;
    TvSystem system;
    const char* runner_options;
    const char* file;
  } cases[] = {
      {"the cartridge's NTSC", RegionChoice::Auto, TvSystem::Ntsc, "", RECORDING},
      {"PAL by the game's setting", RegionChoice::Pal, TvSystem::Pal, " --region pal",
       "./roms/buttons-2.input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session().settings.region = int32_t(c.setting);
    test::playFrames(7);  // a game under way: recording power-cycles it
    use_record_entry(false);
    play_through_menu();  // then the first recorded frame
    ASSERT_TRUE(recording_active());
    EXPECT_EQ(recording_file(), c.file);
    EXPECT_EQ(session().console().state.frame_counter, 1) << "the recording starts from power-on";
    EXPECT_EQ(session().console().region.state.system, c.system);
    std::vector<std::string> live = {hash_line(1, session().console().maria.pictureHash())};

    const struct {
      int frame;
      SDLKey key;
      bool down;
    } script[] = {{3, SDLK_RIGHT, true}, {13, SDLK_RIGHT, false}, {15, K_B, true}, {20, K_B, false}};
    for (int frame = 2; frame <= 40; ++frame) {
      for (const auto& event : script)
        if (event.frame == frame) test::pushKey(event.key, event.down);
      app_play_frame();
      live.push_back(hash_line(frame, session().console().maria.pictureHash()));
    }

    use_record_entry(true);
    play_through_menu();  // "Stop recording", then a frame of play that is not recorded
    EXPECT_FALSE(recording_active());
    EXPECT_EQ(recording_recorder().temporary(), "");

    const std::vector<std::string> lines = lines_of(c.file);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[1], "-");
    EXPECT_EQ(lines[2], "J1_RIGHT");
    EXPECT_EQ(lines[12], "J1_RIGHT");
    EXPECT_EQ(lines[13], "-") << "a release reaches the machine one frame after it is seen";
    EXPECT_EQ(lines[14], "J1_FIRE1");
    EXPECT_EQ(lines[19], "J1_FIRE1");
    EXPECT_EQ(lines[20], "-");
    EXPECT_EQ(lines[39], "-");
    EXPECT_NE(live[12], live[30]) << "what is held shows in the picture";

    const std::string command = std::string(KORVAXEON_RUNNER) + " " + GAME + " --input " + c.file +
                                c.runner_options + " --frame-hashes hashes.txt > replay.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(lines_of("hashes.txt"), live);
    const test::Bytes printed = test::readFile("replay.txt");
    EXPECT_NE(std::string(printed.begin(), printed.end()).find("frames=40 "), std::string::npos);
  }
}

// The ports' devices add to what the keys hold (here the mouse's left button
// is the paddle's): the file holds what the console was handed.
TEST_F(RecordingTest, WhatThePortsDevicesAddIsRecordedAsTheConsoleGetsIt) {
  ASSERT_EQ(test::playGame("paddles.a78"), "./roms/paddles.a78");
  ASSERT_TRUE(recording_start());
  test::playFrames(2);
  SDL_Event button{};
  button.type = button.button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_LEFT;
  button.button.state = SDL_PRESSED;
  SDL_PushEvent(&button);
  test::playFrames(3);
  ASSERT_TRUE(recording_stop());
  const std::vector<std::string> lines = lines_of("./roms/paddles.input");
  EXPECT_EQ(lines, (std::vector<std::string>{"-", "-", "J1_FIRE1", "J1_FIRE1", "J1_FIRE1"}));
}

void push_motion(int x, int y, int dx, int dy) {
  SDL_Event event{};
  event.type = event.motion.type = SDL_MOUSEMOTION;
  event.motion.x = uint16_t(x);
  event.motion.y = uint16_t(y);
  event.motion.xrel = int16_t(dx);
  event.motion.yrel = int16_t(dy);
  SDL_PushEvent(&event);
}

// The pointer over a place of the 320x240 screen, in the window that shows it scaled.
void push_at(int x, int y) {
  const WindowLayout layout = screen_layout();
  push_motion(layout.x + x * layout.scale + layout.scale / 2, layout.y + y * layout.scale + layout.scale / 2,
              0, 0);
}

void push_button(uint8_t which, bool down) {
  SDL_Event event{};
  event.type = event.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = which;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

// What a device test cartridge read of its device (its VALUES bytes).
std::vector<uint8_t> device_values(Console& console) {
  const uint8_t* memory = console.memory.base() + test::VALUES;
  return std::vector<uint8_t>(memory, memory + 8);
}

// The lines with the ports' devices' words taken out: the file as a
// recorder of the joystick bytes alone would have written it.
std::vector<std::string> keys_only(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::string kept;
    size_t at = 0;
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      const std::string word = line.substr(at, end - at);
      if (word.rfind("P1_", 0) != 0 && word.rfind("P2_", 0) != 0) kept += (kept.empty() ? "" : " ") + word;
      at = end + 1;
    }
    out.push_back(kept.empty() ? "-" : kept);
  }
  return out;
}

// Every device the pointer and the keys drive is recorded with the choice of
// device, and the runner replays the file to the same picture in every frame
// (the test cartridges show what their device reads); without the devices'
// words the replay goes elsewhere, so they are what made it match.
TEST_F(RecordingTest, EveryPortDeviceAndItsChoiceReplayThroughTheRunner) {
  struct Case {
    const char* what;
    const char* game;
    int port1_choice;  // the Settings' port 1 device; -1 leaves it to the cartridge
    const char* word;  // one the file must hold
    void (*play)(int frame);
  };
  const Case cases[] = {
      {"an ST mouse moved, its buttons pressed", "mouse.a78", -1, "P1_MOTION=",
       [](int frame) {
         if (frame >= 3 && frame < 15) push_motion(100, 100, 3, -2);
         if (frame == 6) push_button(SDL_BUTTON_RIGHT, true);
         if (frame == 9) push_button(SDL_BUTTON_RIGHT, false);
       }},
      {"paddles turned by the pointer, held between moves", "paddles.a78", -1, "P1_PADDLES=",
       [](int frame) {
         if (frame == 3) push_at(60, 100);
         if (frame == 12) push_at(250, 100);
       }},
      {"a light gun aimed and fired", "lightgun.a78", -1, "P1_GUN=",
       [](int frame) {
         if (frame == 3) push_at(20, 8 + 120);
         if (frame == 12) push_at(160, 8 + 140);
         if (frame == 14) push_button(SDL_BUTTON_LEFT, true);
         if (frame == 18) push_button(SDL_BUTTON_LEFT, false);
       }},
      {"keypad keys held", "keypad.a78", -1, "P1_KEYPAD=",
       [](int frame) {
         if (frame == 3) test::pushKey(SDLK_5, true);
         if (frame == 10) test::pushKey(SDLK_5, false);
         if (frame == 14) test::pushKey(SDLK_9, true);  // held to the end
       }},
      {"a mouse the player chose for a joystick game", "buttons.a78", int(Controller::StMouse),
       "P1_DEVICE=STmouse",
       [](int frame) {
         if (frame >= 3 && frame < 20) push_motion(100, 100, 2, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string game = test::playGame(c.game);
    ASSERT_FALSE(game.empty());
    session().settings.port1_device = c.port1_choice;
    controllers_apply_settings();
    test::playFrames(5);  // played a while before: the recording power-cycles it
    use_record_entry(false);
    play_through_menu();  // the first recorded frame
    ASSERT_TRUE(recording_active());
    const std::string file = recording_file();
    std::vector<std::string> live = {hash_line(1, session().console().maria.pictureHash())};
    for (int frame = 2; frame <= 30; ++frame) {
      c.play(frame);
      app_play_frame();
      live.push_back(hash_line(frame, session().console().maria.pictureHash()));
    }
    ASSERT_TRUE(recording_stop());

    const std::vector<std::string> lines = lines_of(file);
    ASSERT_EQ(lines.size(), 30u);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_NE(all.find(c.word), std::string::npos) << all;
    EXPECT_NE(live[2], live[29]) << "what the device did shows in the picture";

    // The pictures, and what the program read of its device (in RAM: the
    // light gun's cartridge flashes the screen where it shows its reading).
    const std::vector<uint8_t> read_live = device_values(session().console());
    const std::string replay = std::string(KORVAXEON_RUNNER) + " " + game +
                               " --frame-hashes hashes.txt --save-state replayed.sta --input ";
    auto replayed_values = [&game] {
      Console& replayed = test::console();
      std::string why;
      EXPECT_TRUE(replayed.loadCartridge(game));
      EXPECT_TRUE(SaveState::load(replayed, "replayed.sta", &why)) << why;
      return device_values(replayed);
    };
    ASSERT_EQ(std::system((replay + file + " > replay.txt").c_str()), 0);
    EXPECT_EQ(lines_of("hashes.txt"), live);
    EXPECT_EQ(replayed_values(), read_live);

    std::string bare;
    for (const std::string& line : keys_only(lines)) bare += line + "\n";
    test::writeFile("keys-only.input", test::Bytes(bare.begin(), bare.end()));
    ASSERT_EQ(std::system((replay + "keys-only.input > replay.txt").c_str()), 0);
    EXPECT_NE(replayed_values(), read_live) << all;
  }
}

// A device the player chooses in the menu while recording is in the file
// from the frame it took effect, and the runner switches to it there too.
TEST_F(RecordingTest, ADeviceChosenDuringTheRecordingReplaysFromItsFrame) {
  ASSERT_TRUE(recording_start());
  test::pushKey(SDLK_RIGHT, true);
  test::playFrames(8);
  test::pushKey(SDLK_RIGHT, false);
  test::playFrames(2);
  test::tapKeys({K_SELECT});
  EXPECT_FALSE(app_play_frame()) << "the menu opens";
  session().settings.port1_device = int32_t(Controller::StMouse);  // as the settings menu sets it
  test::tapKeys({K_Y});
  for (int pass = 0; pass < 100 && app_menu_open(); ++pass) app_step();
  ASSERT_FALSE(app_menu_open());
  for (int frame = 0; frame < 12; ++frame) {
    push_motion(100, 100, 3, 2);
    app_play_frame();
  }
  const uint64_t live = session().console().maria.pictureHash();
  const std::vector<uint8_t> read_live = device_values(session().console());
  ASSERT_TRUE(recording_stop());
  const std::vector<std::string> lines = lines_of(RECORDING);
  size_t chosen = 0;
  while (chosen < lines.size() && lines[chosen].find("P1_DEVICE=STmouse") == std::string::npos) ++chosen;
  ASSERT_LT(chosen, lines.size());
  EXPECT_GE(chosen, 10u) << "not before the menu";

  const std::string command = std::string(KORVAXEON_RUNNER) + " " + GAME + " --input " + RECORDING +
                              " --frame-hash --save-state replayed.sta > replay.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const test::Bytes printed = test::readFile("replay.txt");
  char hash[40];
  std::snprintf(hash, sizeof hash, "frame-hash=%016llx", static_cast<unsigned long long>(live));
  EXPECT_NE(std::string(printed.begin(), printed.end()).find(hash), std::string::npos);
  Console& replayed = test::console();
  std::string why;
  ASSERT_TRUE(replayed.loadCartridge(GAME));
  ASSERT_TRUE(SaveState::load(replayed, "replayed.sta", &why)) << why;
  EXPECT_EQ(device_values(replayed), read_live);
  EXPECT_EQ(replayed.ports.device(0), Controller::StMouse);
}

TEST_F(RecordingTest, MenuEntrysLabelShowsTheState) {
  auto label_is = [](const char* label) {
    main_menu_item = 0;
    main_menu_draw();
    const uint32_t item = ui_map_rgb(COLOUR_ITEM);
    // The label's first pixels in the item colour, and none past its end.
    SDL_Surface* screen = ui_screen();
    auto lit = [&](int x0, int x1) {
      for (int y = 165; y < 175; ++y)
        for (int x = x0; x < x1; ++x)
          if (reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(screen->pixels) +
                                                y * screen->pitch)[x] == item)
            return true;
      return false;
    };
    const int end = 10 + 6 * int(std::string(label).size());
    return lit(10, end) && !lit(end, end + 12);
  };
  EXPECT_TRUE(label_is("Record input"));
  ASSERT_TRUE(recording_start());
  EXPECT_TRUE(label_is("Stop recording"));
  ASSERT_TRUE(recording_stop());
  EXPECT_TRUE(label_is("Record input"));
}

// A recording never replaces an earlier one, and ends, complete, when the
// file could not describe what comes next: another game, a reset, a state,
// the other console.
TEST_F(RecordingTest, EachRecordingGetsANewNameAndEndsWithWhatItCannotHold) {
  test::writeFile(RECORDING, {'-', '\n'});
  test::writeFile("./roms/buttons-2.input", {'-', '\n'});
  EXPECT_EQ(recording_next_file(), "./roms/buttons-3.input");

  std::filesystem::copy_file(GAME, "./roms/other.a78");
  const struct {
    const char* what;
    void (*end)();
  } cases[] = {
      {"another game", [] { ASSERT_EQ(load_game_file("./roms/other.a78"), 1); }},
      {"a reset", [] { reset_machine(); }},
      {"a state loaded",
       [] {
         ASSERT_TRUE(save_state("./save/made.sta"));
         ASSERT_TRUE(load_state("./save/made.sta"));
       }},
      {"a change of region",
       [] {
         session().settings.region = int32_t(RegionChoice::Pal);
         app_play_frame();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(recording_start());
    const std::string file = recording_file();
    for (int frame = 0; frame < 3; ++frame) app_play_frame();
    c.end();
    EXPECT_FALSE(recording_active());
    EXPECT_EQ(lines_of(file).size(), 3u) << file;
  }
  EXPECT_EQ(recording_next_file(), "./roms/other-4.input") << "named after the game now loaded";

  // A state that is refused changes nothing: the recording goes on.
  ASSERT_TRUE(recording_start());
  app_play_frame();
  EXPECT_FALSE(load_state("./save/missing.sta"));
  EXPECT_TRUE(recording_active());
  app_play_frame();
  const std::string file = recording_file();
  EXPECT_TRUE(recording_stop());
  EXPECT_EQ(lines_of(file).size(), 2u) << file;
}

// "Record input" gives way to the restarted game at once, naming the file
// under the picture: no press waits out a message in the menu to reach play
// as a new one (an Escape meant for the menu opening it again). The menu is
// how a recording stops, and its message names the file kept.
TEST_F(RecordingTest, StartingGoesBackToTheGameAndBothEndsNameTheFile) {
  use_record_entry(false);
  EXPECT_FALSE(app_play_frame());  // the menu opens on SELECT
  const uint64_t opened_us = test::FakeClock::microseconds();
  for (int pass = 0; pass < 10 && app_menu_open(); ++pass) app_step();
  EXPECT_FALSE(app_menu_open());
  EXPECT_LT(test::FakeClock::microseconds() - opened_us, 500000u) << "a message waited out in the menu";
  ASSERT_TRUE(recording_active());
  EXPECT_TRUE(app_play_frame());
  ASSERT_NE(video_message(), nullptr);
  EXPECT_STREQ(video_message(), "Recording to roms/buttons.input");
  test::playFrames(3);
  EXPECT_FALSE(app_menu_open()) << "the keys pressed to start are not taken again";

  use_record_entry(false);
  EXPECT_FALSE(app_play_frame());
  for (int pass = 0; pass < 3; ++pass) app_step();
  EXPECT_FALSE(recording_active());
  EXPECT_TRUE(app_menu_open()) << "stopping keeps the menu";
  ASSERT_NE(menu_message(), nullptr);
  EXPECT_EQ(menu_message()->text, "Input saved: roms/buttons.input");
  EXPECT_EQ(lines_of(RECORDING).size(), 4u);
  test::tapKeys({K_Y});  // back to the game
  for (int pass = 0; pass < 100 && app_menu_open(); ++pass) app_step();
  EXPECT_FALSE(app_menu_open());
}

// Wherever the cartridge was loaded from, its recordings go where the help
// and README say: the user folder's roms/, named after the game.
TEST_F(RecordingTest, RecordingsOfACartridgeFromElsewhereGoToTheUsersRoms) {
  std::filesystem::create_directories("./elsewhere");
  std::filesystem::copy_file(GAME, "./elsewhere/far.a78");
  ASSERT_EQ(load_game_file("./elsewhere/far.a78"), 1);
  EXPECT_EQ(recording_next_file(), user_file("roms/far.input"));
  ASSERT_TRUE(recording_start());
  test::playFrames(2);
  ASSERT_TRUE(recording_stop());
  EXPECT_EQ(lines_of(user_file("roms/far.input")).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists("./elsewhere/far.input"));
  EXPECT_EQ(recording_shown_name(), "roms/far.input");
}

// The default cartridge is a shipped file: its recordings go to the user
// folder, among the player's games.
TEST_F(RecordingTest, TheDefaultCartridgesRecordingsGoToThePlayersGames) {
  recording_set_game("");  // as before any game
  EXPECT_EQ(recording_next_file(), user_file("roms/default.input"));
  recording_set_game("./roms/buttons");
  recording_set_game("");
  EXPECT_EQ(recording_next_file(), user_file("roms/default.input"));
}

TEST_F(RecordingTest, ProgramEndKeepsTheRecording) {
  // The sound device stands still before the fork, so the child finds no lock
  // that the sound thread held at that moment when its exit path pauses the sound.
  audio_pause();
  EXPECT_EXIT(
      {
        std::atexit(exit_handler);
        if (!recording_start()) std::exit(2);
        for (int frame = 0; frame < 5; ++frame) app_play_frame();
        app_quit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(lines_of(RECORDING).size(), 5u);
}

// No file can be made: the message says so and the game goes on untouched.
TEST_F(RecordingTest, FolderThatCannotTakeTheFileLeavesTheGameAlone) {
  for (int frame = 0; frame < 4; ++frame) app_play_frame();
  std::filesystem::remove_all("./roms");
  const uint8_t counter = session().console().state.frame_counter;
  EXPECT_FALSE(recording_start());
  EXPECT_FALSE(recording_active());
  EXPECT_EQ(session().console().state.frame_counter, counter) << "no power cycle";
}

}  // namespace
