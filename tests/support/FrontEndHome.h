// Fixtures for the front end's tests: a fake clock, key events pushed into
// SDL's queue, and a working directory holding what the screen start-up needs.
#pragma once
#include <SDL/SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "Paths.h"
#include "Screen.h"
#include "Session.h"
#include "Slots.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"

namespace test {

// Time advances only when the code sleeps, so waits cost nothing and
// intervals are exact.
struct FakeClock {
  static uint64_t& microseconds() {
    static uint64_t now = 1000000;
    return now;
  }
  static uint32_t nowMs() { return uint32_t(microseconds() / 1000); }
  static void sleepMs(uint32_t ms) { microseconds() += uint64_t(ms) * 1000; }
  static uint64_t nowUs() { return microseconds(); }
  static void install() {
    static const TickSource source = {nowMs, sleepMs, nowUs};
    ticks_set_source(&source);
  }
};

// FakeClock's time, which also moves on by 100 microseconds at each reading
// of the microsecond clock: the speed limiter's last stretch, which polls
// that clock, ends. For tests that play frames through the main loop's step.
struct PlayClock {
  static uint64_t nowUs() { return FakeClock::microseconds() += 100; }
  static void install() {
    static const TickSource source = {FakeClock::nowMs, FakeClock::sleepMs, nowUs};
    ticks_set_source(&source);
  }
};

// The screen as the program opens it, with the toolkit drawing on it and the
// slots' pictures made: 1 when it opened (the device layer's start-up, without
// the sound device).
inline int openScreen() {
  Settings& settings = session().settings;
  if (!screen_open(settings.window_scale, settings.full_screen != 0) || !ui_start(data_folder())) return 0;
  video_window_sync(settings, false);
  slots_make_surfaces();
  return 1;
}

// A key event; a press can carry the character it types and the modifiers
// held, as SDL reports them with its character translation on.
inline void pushKey(SDLKey symbol, bool down, uint16_t unicode = 0, SDLMod modifiers = KMOD_NONE) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = symbol;
  event.key.keysym.unicode = down ? unicode : 0;
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

// The text typed key by key: a letter on its key, anything else on a key of its own.
inline void typeText(const std::string& text) {
  for (unsigned char c : text) {
    const SDLKey key = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ? SDLKey(c)
                       : (c >= 'A' && c <= 'Z')                                     ? SDLKey(c - 'A' + 'a')
                                                                                    : SDLK_WORLD_0;
    pushKey(key, true, c);
    pushKey(key, false);
  }
}

// Each key pressed and released in turn.
inline void tapKeys(std::initializer_list<SDLKey> keys) {
  for (SDLKey key : keys) {
    pushKey(key, true);
    pushKey(key, false);
  }
}

inline void drainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

// A working directory with a one-colour keyboard skin (BMP data under the
// skin's file names: the image loader goes by content) and the per-game folders.
class FrontEndHome {
 public:
  FrontEndHome() {
    std::string skin = dir_.path() + "/graphics/default";
    std::filesystem::create_directories(skin);
    SDL_Surface* tile = SDL_CreateRGBSurface(0, 4, 4, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    for (const char* name : {"keys", "keys_t", "keys_s", "keys_c", "keys_c_t", "keys_s_c", "nums", "nums_t",
                             "nums_s", "nums_c", "nums_c_t", "nums_s_c"})
      SDL_SaveBMP(tile, (skin + "/" + name + ".png").c_str());
    SDL_FreeSurface(tile);
    for (const char* folder : {"roms", "save", "scr", "set", "kbd", "joy", "cht", "txt"})
      std::filesystem::create_directories(dir_.path() + "/" + folder);
    char cwd[4096];
    previous_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (chdir(dir_.path().c_str()) != 0) previous_.clear();
  }
  ~FrontEndHome() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
    }
  }
  const TempDir& dir() const { return dir_; }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
  std::string previous_;
};

}  // namespace test
