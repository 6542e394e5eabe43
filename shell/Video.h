// Video: the emulated picture onto the 320x240 screen, frame skip, the speed
// limiter, the frame-rate display, the virtual keyboard over the picture and
// the screenshot countdown.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

#include "Picture.h"
#include "Settings.h"

// One emulated frame onto the screen, with the virtual keyboard over it while
// it is open during play.
void video_present_frame(bool with_keyboard);

// False when frame skip will drop the next frame: nothing need draw it for the screen.
bool video_next_frame_shown();
// A line shown below the picture for about a second of play (the text is
// kept, not copied).
void video_show_message(const char* text);

// The desktop window and the settings kept in step: what the player did to
// the window since the last call (resized it, pressed the full-screen key)
// goes into the settings; with apply, the window is then brought to the
// settings (a settings file read or a reset may have changed them), and they
// keep what could be had.
void video_window_sync(Settings& settings, bool apply);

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
// The frame-rate text last drawn: emulated frames a second over the console's
// own (" 60/60 fps"), and on the handheld the clock before it
// ("200 MHz  60/60 fps").
const char* video_fps_text();
// The line under the picture that shows the difficulty switches' positions,
// as last drawn; empty while it is not up.
const char* video_switch_text();
