// The program as app_run starts it, in a FrontEndHome, playing one of the
// built test cartridges through the main loop's step: for tests of what the
// player sees, hears and records. The build gives the front end's test programs the cartridges'
// folder.
#pragma once
#include <filesystem>
#include <string>

#include "App.h"
#include "Buttons.h"
#include "Controllers.h"
#include "FrontEndHome.h"
#include "Input.h"
#include "MainMenu.h"
#include "Recording.h"
#include "Screen.h"
#include "Television.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"

#ifndef KORVAXEON_CARTS_DIR
#error "the build gives the test cartridges' folder"
#endif

namespace test {

// The screen, the sound and the start-up files as the program opens them,
// and the time on PlayClock; every module's state as at program start.
inline void startProgram() {
  PlayClock::install();
  drainEvents();
  app_init();
  buttons_reset();
  input_reset_state();
  controllers_reset();
  main_menu_reset_state();
  video_reset_state();
}

// The built cartridge NAME copied to ./roms and loaded as the file requester
// loads a game; its path there ("./roms/NAME"), empty when it would not load.
inline std::string playGame(const std::string& name) {
  const std::string path = "./roms/" + name;
  std::filesystem::copy_file(std::string(KORVAXEON_CARTS_DIR) + "/" + name, path,
                             std::filesystem::copy_options::overwrite_existing);
  if (load_game_file(path.c_str()) != 1) return {};
  input_start();
  controllers_start();
  return path;
}

inline void playFrames(int count) {
  for (int frame = 0; frame < count; ++frame) app_play_frame();
}

inline void stopProgram() {
  recording_stop();  // kept, as at the program's end
  controllers_reset();
  drainEvents();
  ticks_set_source(nullptr);
  screen_close();
  ui_set_screen(nullptr);
}

}  // namespace test
