// Screen: the program's start and end on SDL, and the window. Opening starts
// the library with its video, sound and joystick parts and makes the 320x240
// 16-bit screen every picture and menu is drawn on, and the capture, the
// full-screen picture the save slots take their thumbnails from. On the
// handheld that screen is the display itself. On the desktop it is shown in a
// resizable window, scaled by the largest whole factor that fits and centred
// on black (a window smaller than the screen shows it whole, scaled down),
// or full screen. Closing shuts the sound device and the library
// down. Nothing else in the program starts or stops a device.
#pragma once
#include <SDL/SDL.h>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr int WINDOW_SCALE_MAX = 8;

// The desktop's window opens at the factor given (held to 1..WINDOW_SCALE_MAX
// and to the desktop's room), or full screen when asked and to be had. False
// when the library or the mode could not be had (SDL_GetError says why).
bool screen_open(int window_scale, bool full_screen);
void screen_close();

SDL_Surface* screen_surface();  // null before screen_open
SDL_Surface* screen_capture();
// The colour in the screen's format; RGB565 before the screen is open.
uint32_t screen_map_rgb(uint8_t r, uint8_t g, uint8_t b);
// A new surface of w x h in the screen's format; null before screen_open.
SDL_Surface* screen_create_surface(int w, int h);

// Shows the screen: a flip on the handheld, the scaled copy on the desktop.
void screen_present();
// Blacks the screen out and shows it, twice, so that both of the handheld's
// display buffers are black.
void screen_clear();

// The window: the library's resize event gives the new size; the screen is
// scaled to fit it. The toggle switches between the window and full screen.
void screen_window_resized(int width, int height);
void screen_toggle_full_screen();
// Brings the window to this factor and full-screen choice when they differ
// from what is shown (a settings file read, a reset); what could be had is in
// screen_layout() after.
void screen_show(int window_scale, bool full_screen);
// "Korvaxeon — <game>" in the window's title.
void screen_set_title(const char* game);

// What the window shows now: the window's surface (the display itself on the
// handheld), the factor, and where the scaled screen's corner sits and its
// size there (smaller than the screen in a window too small for it, the
// factor then 1).
struct WindowLayout {
  SDL_Surface* window;
  int scale;
  int x, y;
  bool full_screen;
  int window_scale;  // the window's own factor: the one shown, or the one full screen returns to
  int width, height;
};
WindowLayout screen_layout();
// The place of the 320x240 screen shown at a place of the window: outside
// the screen over the window's borders (negative left of it and above it).
void screen_place_at(int window_x, int window_y, int& x, int& y);
