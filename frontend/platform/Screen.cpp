#include "Screen.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

constexpr Uint32 RED_565 = 0xF800, GREEN_565 = 0x07E0, BLUE_565 = 0x001F;
// Room a window's frame and the desktop's panels take, kept free when the
// window's first size is chosen.
constexpr int DESKTOP_MARGIN = 80;

struct ScreenState {
  SDL_Surface* window = nullptr;  // the library's video surface
  SDL_Surface* screen = nullptr;  // the 320x240 surface drawn on (the window itself on the handheld)
  SDL_Surface* capture = nullptr;
  int scale = 1;
  int x = 0, y = 0;                                  // the scaled screen's corner in the window
  int width = SCREEN_WIDTH, height = SCREEN_HEIGHT;  // its size there
  bool full_screen = false;
  int window_scale = 1;              // the window's factor, which full screen returns to
  bool clear_borders = true;         // the window is blacked out before the next copy
  int desktop_w = 0, desktop_h = 0;  // 0 when the library cannot tell
};
ScreenState display;

void free_surface(SDL_Surface*& surface) {
  if (surface) SDL_FreeSurface(surface);
  surface = nullptr;
}

bool handheld() {
#ifdef KORVAXEON_HANDHELD
  return true;
#else
  return false;
#endif
}

int clamp_scale(int scale) { return scale < 1 ? 1 : scale > WINDOW_SCALE_MAX ? WINDOW_SCALE_MAX : scale; }

// The largest whole factor at which the screen fits w x h; at least 1.
int fitting_scale(int w, int h) {
  const int by_width = w / SCREEN_WIDTH, by_height = h / SCREEN_HEIGHT;
  return clamp_scale(by_width < by_height ? by_width : by_height);
}

void lay_out() {
  SDL_Surface* window = display.window;
  display.scale = fitting_scale(window->w, window->h);
  display.width = SCREEN_WIDTH * display.scale;
  display.height = SCREEN_HEIGHT * display.scale;
  if (window->w < SCREEN_WIDTH || window->h < SCREEN_HEIGHT) {
    // A window smaller than the screen shows all of it, scaled down in its
    // proportions to the largest size that fits.
    display.width = window->w;
    display.height = window->w * SCREEN_HEIGHT / SCREEN_WIDTH;
    if (display.height > window->h) {
      display.height = window->h;
      display.width = window->h * SCREEN_WIDTH / SCREEN_HEIGHT;
    }
    if (display.width < 1) display.width = 1;
    if (display.height < 1) display.height = 1;
  }
  display.x = (window->w - display.width) / 2;
  display.y = (window->h - display.height) / 2;
  display.clear_borders = true;
}

// The desktop's window at a factor, or full screen at the desktop's size.
bool open_window(int scale, bool full_screen) {
  SDL_Surface* window = nullptr;
  if (full_screen) {
    const int w = display.desktop_w > 0 ? display.desktop_w : SCREEN_WIDTH * scale;
    const int h = display.desktop_h > 0 ? display.desktop_h : SCREEN_HEIGHT * scale;
    window = SDL_SetVideoMode(w, h, 16, SDL_FULLSCREEN);
  }
  if (!window) {
    full_screen = false;
    // The factor the player chose, held to what the desktop has room for.
    if (display.desktop_w > 0 && display.desktop_h > 0) {
      const int room = fitting_scale(display.desktop_w - DESKTOP_MARGIN, display.desktop_h - DESKTOP_MARGIN);
      if (scale > room) scale = room;
    }
    window = SDL_SetVideoMode(SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, 16, SDL_RESIZABLE);
  }
  if (!window) return false;
  display.window = window;
  display.full_screen = full_screen;
  lay_out();
  return true;
}

// Division rounding down, so that the border left of or above the screen
// gives negative places and not the first column or row.
int floor_div(int value, int divisor) {
  return value >= 0 ? value / divisor : -((divisor - 1 - value) / divisor);
}

// The screen's column (or row, with its size) shown at place k of the
// window's picture, size shown wide: scaled up, a whole square a pixel;
// scaled down, spread so that the first and the last show (a border, the
// edge of a playfield, are kept).
int shown_at(int k, int shown, int size, int scale) {
  if (shown >= size) return floor_div(k, scale);
  if (k < 0 || shown < 2) return floor_div(k * size, shown);
  return k * (size - 1) / (shown - 1);
}

// The screen into a window smaller than it: each of the window's pixels
// takes the screen's pixel under it (the window is a few hundred pixels
// wide: the column of each is worked out once a copy).
void copy_shrunk() {
  SDL_Surface* window = display.window;
  int column_of[SCREEN_WIDTH];
  for (int x = 0; x < display.width; ++x) column_of[x] = shown_at(x, display.width, SCREEN_WIDTH, 1);
  uint8_t* target = static_cast<uint8_t*>(window->pixels) + size_t(display.y) * window->pitch + display.x * 2;
  for (int y = 0; y < display.height; ++y, target += window->pitch) {
    const int row = shown_at(y, display.height, SCREEN_HEIGHT, 1);
    const uint16_t* in = reinterpret_cast<const uint16_t*>(
        static_cast<const uint8_t*>(display.screen->pixels) + size_t(row) * display.screen->pitch);
    uint16_t* out = reinterpret_cast<uint16_t*>(target);
    for (int x = 0; x < display.width; ++x) out[x] = in[column_of[x]];
  }
}

// The screen into the window at the layout's factor, clipped to the window.
void copy_scaled() {
  SDL_Surface* window = display.window;
  if (display.width < SCREEN_WIDTH) {
    copy_shrunk();
    return;
  }
  const int s = display.scale;
  int columns = (window->w - display.x) / s, rows = (window->h - display.y) / s;
  if (columns > SCREEN_WIDTH) columns = SCREEN_WIDTH;
  if (rows > SCREEN_HEIGHT) rows = SCREEN_HEIGHT;
  const uint8_t* source = static_cast<const uint8_t*>(display.screen->pixels);
  uint8_t* target = static_cast<uint8_t*>(window->pixels) + size_t(display.y) * window->pitch + display.x * 2;
  const size_t span = size_t(columns) * s * 2;
  for (int row = 0; row < rows; ++row, source += display.screen->pitch) {
    const uint16_t* in = reinterpret_cast<const uint16_t*>(source);
    uint16_t* out = reinterpret_cast<uint16_t*>(target);
    if (s == 1) {
      std::memcpy(out, in, span);
    } else {
      for (int column = 0; column < columns; ++column, out += s)
        for (int k = 0; k < s; ++k) out[k] = in[column];
    }
    // The other rows of the band are copies of the first.
    uint8_t* first = target;
    target += window->pitch;
    for (int k = 1; k < s; ++k, target += window->pitch) std::memcpy(target, first, span);
  }
}

}  // namespace

bool screen_open(int window_scale, bool full_screen) {
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return false;
  SDL_JoystickEventState(SDL_ENABLE);
  SDL_JoystickOpen(0);  // there may be none
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return false;
  if (handheld()) {
    display.window = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
    if (!display.window) return false;
    display.screen = display.window;
  } else {
    // Before the first mode is set the library reports the desktop's own size.
    if (!display.window) {
      const SDL_VideoInfo* info = SDL_GetVideoInfo();
      display.desktop_w = info ? info->current_w : 0;
      display.desktop_h = info ? info->current_h : 0;
    }
    display.window_scale = clamp_scale(window_scale);
    if (!open_window(display.window_scale, full_screen)) return false;
    if (!display.full_screen) display.window_scale = display.scale;
    if (!display.screen)
      display.screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 16, RED_565,
                                            GREEN_565, BLUE_565, 0);
    if (!display.screen) return false;
    SDL_EnableUNICODE(1);  // typed text for the editors and the requester's letter jump
    // The window manager reads the title as UTF-8 only when the library may
    // use the player's character set; under the C one the dash is lost.
    std::setlocale(LC_CTYPE, "");
    screen_set_title(nullptr);
  }
  SDL_ShowCursor(SDL_DISABLE);
  if (!display.capture) display.capture = screen_create_surface(SCREEN_WIDTH, SCREEN_HEIGHT);
  return true;
}

void screen_close() {
  SDL_CloseAudio();
  free_surface(display.capture);  // before the library that made it
  if (display.screen != display.window) free_surface(display.screen);
  display = ScreenState{};
  SDL_Quit();
}

SDL_Surface* screen_surface() { return display.screen; }
SDL_Surface* screen_capture() { return display.capture; }

uint32_t screen_map_rgb(uint8_t r, uint8_t g, uint8_t b) {
  if (display.screen) return SDL_MapRGB(display.screen->format, r, g, b);
  return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

SDL_Surface* screen_create_surface(int w, int h) {
  if (!display.screen) return nullptr;
  const SDL_PixelFormat* format = display.screen->format;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, format->BitsPerPixel, format->Rmask, format->Gmask,
                              format->Bmask, 0);
}

void screen_clear() {
  if (!display.screen) return;
  for (int pass = 0; pass < 2; ++pass) {
    SDL_FillRect(display.screen, nullptr, 0);
    screen_present();
  }
}

void screen_present() {
  SDL_Surface* window = display.window;
  if (!window) return;
  if (display.screen != window) {
    if (window->format->BytesPerPixel != 2) return;
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return;
    if (display.clear_borders) {
      SDL_FillRect(window, nullptr, 0);
      display.clear_borders = false;
    }
    copy_scaled();
    if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
  }
  SDL_Flip(window);
}

void screen_window_resized(int width, int height) {
  if (!display.window || display.screen == display.window || display.full_screen) return;
  if (width < 1 || height < 1) return;
  SDL_Surface* window = SDL_SetVideoMode(width, height, 16, SDL_RESIZABLE);
  if (!window) return;  // the old surface is gone too: the library keeps the last good mode
  display.window = window;
  lay_out();
  display.window_scale = display.scale;
  screen_present();
}

void screen_toggle_full_screen() {
  if (!display.window || display.screen == display.window) return;
  screen_show(display.window_scale, !display.full_screen);
}

void screen_show(int window_scale, bool full_screen) {
  if (!display.window || display.screen == display.window) return;
  const int scale = clamp_scale(window_scale);
  if (full_screen == display.full_screen && (full_screen || scale == display.scale)) return;
  display.window_scale = scale;
  if (!open_window(scale, full_screen)) open_window(1, false);
  if (!display.full_screen) display.window_scale = display.scale;
  screen_present();
}

void screen_set_title(const char* game) {
  if (handheld()) return;
  char title[128];
  if (game && *game)
    std::snprintf(title, sizeof title, "Korvaxeon \xE2\x80\x94 %s", game);
  else
    std::snprintf(title, sizeof title, "Korvaxeon");
  SDL_WM_SetCaption(title, "Korvaxeon");
}

void screen_place_at(int window_x, int window_y, int& x, int& y) {
  x = shown_at(window_x - display.x, display.width, SCREEN_WIDTH, display.scale);
  y = shown_at(window_y - display.y, display.height, SCREEN_HEIGHT, display.scale);
}

WindowLayout screen_layout() {
  return {display.window,      display.scale,        display.x,     display.y,
          display.full_screen, display.window_scale, display.width, display.height};
}
