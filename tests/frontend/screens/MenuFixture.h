// The fixture of the keyboard and joystick menus' tests: the key names, the
// entries, a home with a skin and a black help image, and the menus' state
// back to program start before each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Buttons.h"
#include "FileRequester.h"
#include "FrontEndHome.h"
#include "Input.h"
#include "JoystickMenu.h"
#include "KeyboardMenu.h"
#include "MenuClock.h"
#include "Platform.h"
#include "Profiles.h"
#include "RunScreens.h"
#include "ScreenCopy.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Vkbd.h"

// The handheld's buttons as the desktop build's keys.
constexpr SDLKey K_UP = SDLK_UP, K_DOWN = SDLK_DOWN, K_LEFT = SDLK_LEFT, K_RIGHT = SDLK_RIGHT;
constexpr SDLKey K_X = SDLK_SPACE, K_A = SDLK_LCTRL, K_B = SDLK_LALT, K_Y = SDLK_LSHIFT;
constexpr SDLKey K_SELECT = SDLK_ESCAPE, K_START = SDLK_RETURN, K_LTRIGGER = SDLK_TAB,
                 K_RTRIGGER = SDLK_BACKSPACE;
constexpr SDLKey K_NONE = SDLK_F1;  // a key the handheld lacks

using test::Keys;
using test::Pixels;
const auto copy_screen = test::copyScreen;
const auto restore_screen = test::restoreScreen;

inline uint16_t pixel(const Pixels& picture, int x, int y) { return picture[size_t(y) * SCREEN_WIDTH + x]; }

// Whether the picture's cells at (x, y) hold exactly the text in the colour on
// the black background: the same text drawn alone on black gives every pixel
// of them, so a leftover or a missing stroke shows.
inline bool shows_text(const Pixels& picture, int x, int y, const std::string& text, UiColour colour) {
  const Pixels saved = copy_screen();
  ui_fill_screen(ui_map_rgb(COLOUR_BLACK));
  ui_draw_text(x, y, text.c_str(), ui_map_rgb(colour));
  const Pixels expected = copy_screen();
  restore_screen(saved);
  for (int row = y; row < y + 10; ++row)
    for (int column = x; column < x + 6 * int(text.size()) && column < SCREEN_WIDTH; ++column)
      if (pixel(picture, column, row) != pixel(expected, column, row)) return false;
  return true;
}

inline test::MenuClock& clock_state = test::menuClock();
const auto install_clock = test::installMenuClock;
using test::times;
using test::operator+;
const auto read_text = test::readText;
const auto write_text = test::writeText;

inline std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Twelve one-colour images under the skin file names (the image loader goes
// by content, so BMP data does).
inline void make_skin(const std::string& folder, uint32_t rgb) {
  std::filesystem::create_directories(folder);
  SDL_Surface* tile = SDL_CreateRGBSurface(0, 4, 4, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  SDL_FillRect(tile, nullptr, rgb);
  for (const char* name : {"keys", "keys_t", "keys_s", "keys_c", "keys_c_t", "keys_s_c", "nums", "nums_t",
                           "nums_s", "nums_c", "nums_c_t", "nums_s_c"})
    SDL_SaveBMP(tile, (folder + "/" + name + ".png").c_str());
  SDL_FreeSurface(tile);
}

// clang-format off
enum KeyboardEntry {
  SKIN = 0, MAPPING, ROW_UP, ROW_DOWN, ROW_LEFT, ROW_RIGHT, ROW_B, ROW_Y, ROW_X, ROW_A, ROW_LTRIGGER,
  ROW_RTRIGGER, ROW_JOY_FIRE, ROW_JOY_UP, ROW_JOY_DOWN, ROW_JOY_LEFT, ROW_JOY_RIGHT, DESKTOP_KEYS,
  LOAD_KEYBOARD, SAVE_KEYBOARD, SET_HOTKEYS, RESET_KEYBOARD, BACK_KEYBOARD,
};
// clang-format on
inline int key_row_y(int entry) { return 25 + 10 * (entry - ROW_UP); }

// clang-format off
enum JoystickEntry {
  PLAYER = 0, SWAP, PERIOD, AUTO_FIRE, FIRE_BUTTON, LOAD_JOYSTICK, SAVE_JOYSTICK, RESET_JOYSTICK,
  BACK_JOYSTICK,
};
// clang-format on

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A black help background, so that every drawing starts from black.
    SDL_Surface* black =
        SDL_CreateRGBSurface(0, SCREEN_WIDTH, SCREEN_HEIGHT, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_SaveBMP(black, "help.png");
    SDL_FreeSurface(black);
    install_clock();
    settings_set_startup_values();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    ui_forget_images();
    // The skins of this home only, on the screen.
    vkbd_reset();
    vkbd_load();
    test::drainEvents();
    buttons_reset();
    keymap_reset_defaults();
    keyboard_menu_reset_state();
    joystick_menu_reset_state();
    settings_menu_reset_state();
    file_requester_reset();
    scan_slots("");
    clock_set_mhz(CLOCK_DEFAULT_MHZ);
    session().clock_applied = CLOCK_DEFAULT_MHZ;
    session().machine_input.fill(0);
    clock_state.pauses.clear();  // opening the screen may have paused
  }
  void TearDown() override {
    EXPECT_FALSE(clock_state.watchdogFired) << "the script did not leave the menu";
    test::drainEvents();
    buttons_reset();  // no key left down for the tests that follow
    ticks_set_source(nullptr);
    ui_forget_images();
  }

  // The keys tapped in turn, after one the handheld lacks: each menu starts by
  // waiting for release, which reads one event.
  static void pushScript(const Keys& keys) {
    test::tapKeys({K_NONE});
    for (SDLKey key : keys) test::tapKeys({key});
  }
  static void runKeyboardMenu(const Keys& keys) {
    pushScript(keys);
    test::runScreen(keyboard_menu_open());
  }
  static void runJoystickMenu(const Keys& keys) {
    pushScript(keys);
    test::runScreen(joystick_menu_open());
  }
  static bool liveTablesAreDefault() {
    return std::memcmp(session().keymap, keymap_default, sizeof session().keymap) == 0;
  }

  test::FrontEndHome home;
};
