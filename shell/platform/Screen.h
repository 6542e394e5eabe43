// Screen: the program's start and end on SDL. Opening starts the library with
// its video, sound and joystick parts, sets the 320x240 16-bit mode and makes
// the capture, the full-screen picture the save slots take their thumbnails
// from. Closing shuts the sound device and the library down. Nothing else in
// the program starts or stops a device.
#pragma once
#include <SDL/SDL.h>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;

// False when the library or the mode could not be had (SDL_GetError says why).
bool screen_open();
void screen_close();

SDL_Surface* screen_surface();  // null before screen_open
SDL_Surface* screen_capture();
// The colour in the screen's format; RGB565 before the screen is open.
uint32_t screen_map_rgb(uint8_t r, uint8_t g, uint8_t b);
// A new surface of w x h in the screen's format; null before screen_open.
SDL_Surface* screen_create_surface(int w, int h);
