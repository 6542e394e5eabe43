// A clock and key scripts for tests that drive a menu's own loop.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FrontEndHome.h"
#include "Menu.h"
#include "RunScreens.h"
#include "ScreenCopy.h"
#include "TestSupport.h"
#include "Ticks.h"

namespace test {

// Time moves only when the code sleeps. Every message the screens' runner
// puts up, every pause of a second, or every sleep while everySleep is set,
// keeps the screen as the player saw it. A script that fails to leave the menu is ended by SELECT taps
// after a minute of its time, and the test fails instead of hanging.
struct MenuClock {
  uint64_t now = 1000000;
  uint64_t watchdog = 0;
  bool watchdogFired = false;
  bool everySleep = false;
  std::vector<Pixels> pauses;
  MenuMessage message;  // the last message kept
};

inline MenuClock& menuClock() {
  static MenuClock clock;
  return clock;
}

inline uint32_t menuClockNowMs() { return uint32_t(menuClock().now / 1000); }
inline uint64_t menuClockNowUs() { return menuClock().now; }
inline void menuClockSleepMs(uint32_t ms) {
  MenuClock& clock = menuClock();
  const bool message = newMessage(clock.message);
  if ((ms >= 1000 || clock.everySleep || message) && ui_screen()) clock.pauses.push_back(copyScreen());
  clock.now += uint64_t(ms) * 1000;
  if (clock.now > clock.watchdog) {
    clock.watchdogFired = true;
    clock.watchdog = clock.now + 1000000;
    tapKeys({SDLK_ESCAPE, SDLK_ESCAPE});  // SELECT leaves every menu
  }
}

inline void installMenuClock() {
  static const TickSource source = {menuClockNowMs, menuClockSleepMs, menuClockNowUs};
  MenuClock& clock = menuClock();
  clock.pauses.clear();
  clock.message = MenuMessage{};
  clock.everySleep = false;
  clock.watchdog = clock.now + 60000000;
  clock.watchdogFired = false;
  ticks_set_source(&source);
}

using Keys = std::vector<SDLKey>;

// A key tapped n times; a key the handheld lacks between the taps lets enough
// time pass for the menu to take the same button again.
inline Keys times(int n, SDLKey key) {
  Keys keys;
  for (int k = 0; k < n; ++k) {
    if (k) keys.push_back(SDLK_F1);
    keys.push_back(key);
  }
  return keys;
}

inline Keys operator+(Keys keys, const Keys& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

inline std::string readText(const std::string& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

inline void writeText(const std::string& path, const std::string& text) {
  writeFile(path, Bytes(text.begin(), text.end()));
}

}  // namespace test
