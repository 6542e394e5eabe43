// Every test of the front end's programs starts from the state a fresh
// process starts in, whatever ran before it and in whichever order: gtest
// runs all of a program's tests in one process, and --gtest_shuffle reorders
// them. The front end keeps its state in its modules, so the listener puts
// each one back before the test's own fixture runs.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "App.h"
#include "Audio.h"
#include "CheatMenu.h"
#include "Controllers.h"
#include "DesktopKeysMenu.h"
#include "Editor.h"
#include "FileRequester.h"
#include "HelpViewer.h"
#include "Input.h"
#include "JoystickMenu.h"
#include "KeyCodes.h"
#include "KeyboardMenu.h"
#include "MainMenu.h"
#include "Menu.h"
#include "Paths.h"
#include "Platform.h"
#include "Recording.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Television.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"
#include "Vkbd.h"

namespace {

void fresh_start() {
  // The screens an earlier test left open, then the library itself: a test
  // opens its own window and sees the desktop as a first start does.
  menu_close_above(0);
  menu_reset();
  main_menu_reset_state();
  settings_menu_reset_state();
  keyboard_menu_reset_state();
  joystick_menu_reset_state();
  desktop_keys_menu_reset_state();
  cheat_menu_reset_state();
  file_requester_reset();
  help_forget();
  editor_reset();
  ui_set_screen(nullptr);
  ui_forget_images();
  vkbd_reset();
  // A new session: a console no earlier test played on, the settings and key
  // maps as at start, no game's name, comment, slots or cheats. The old one's
  // slot pictures go with it, before the library that made them.
  app_new_session();
  // The screen's own close, which forgets the window SDL frees with it.
  screen_close();
  ticks_set_source(nullptr);
  quit_forget();

  buttons_reset();
  desktop_keys_reset();
  pad_buttons_reset();
  controllers_reset();
  volume_set_level(VOLUME_START);
  audio_set_output(true, VOLUME_START);
  platform_set_mixer_path(nullptr);
  paths_set(".", ".");

  slots_use_surfaces(nullptr, nullptr);
}

class FrontEndFreshStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { fresh_start(); }
};

// Installed before gtest's main runs the tests.
const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FrontEndFreshStart);
  return true;
}();

}  // namespace
