// Video: the emulated picture onto the 320x240 screen, frame skip, the speed
// limiter, the frame-rate display, the virtual keyboard over the picture and
// the screenshot countdown.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

#include "Picture.h"

// One emulated frame onto the screen, with the virtual keyboard over it while
// it is open during play.
void video_present_frame(bool with_keyboard);

// Frame skip restarts (the settings menu calls this when it changes the skip).
void video_reset_skip();
// Back to the state at program start (tests).
void video_reset_state();

// video_present_frame onto a given screen surface (the toolkit's screen in the
// program); a null screen skips the picture and the screenshot.
void video_present_frame_on(SDL_Surface* screen, bool with_keyboard = false);
// The drawn frames a second the speed limiter holds to: the setting, but no
// more than the console's own rate (50 for PAL, 60 for NTSC); 0 for no limit.
int32_t video_frame_limit();
// The frame-rate text last drawn ("%03d %3d/%d": clock in MHz, emulated frames
// a second, the console's frames a second).
const char* video_fps_text();
