// Video: the emulated picture onto the 320x240 screen, frame skip, the speed
// limiter, the frame-rate display and the screenshot countdown.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

#include "Maria.h"

extern uint16_t host_palette[256];
extern int32_t screenshot_countdown;

// The picture's first row on the screen: rows 0 to 7 and 232 to 239 are left alone.
constexpr int PICTURE_SCREEN_TOP = 8;
constexpr int PICTURE_ROWS = LAST_PICTURE_ROW - FIRST_PICTURE_ROW + 1;  // FrameBuffer rows 10 to 233
constexpr int PICTURE_COLUMNS = 320;
constexpr int32_t SCREENSHOT_DELAY_FRAMES = 10;  // drawn frames between a request and the shot

void video_build_palette();
void video_present_frame();
void video_render_capture();

// Frame skip restarts (the settings menu calls this when it changes the skip).
void video_reset_skip();
// Back to the state at program start (tests).
void video_reset_state();

// video_present_frame onto a given screen surface (the toolkit's screen in the
// program); a null screen skips the picture and the screenshot.
void video_present_frame_on(SDL_Surface* screen);
// The 224 picture rows through host_palette into a 16-bit surface from row top
// down; a surface too small to hold them is left alone.
void video_copy_picture(SDL_Surface* target, int top);
// The frame-rate text last drawn ("%03d %3d": clock in MHz, frames a second).
const char* video_fps_text();
