// Video: the emulated picture onto the 320x240 screen, frame skip, the speed
// limiter, the frame-rate display, the virtual keyboard over the picture and
// the screenshot countdown.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

#include "Picture.h"
#include "Settings.h"

// What the picture's presentation carries from one frame to the next (the
// session keeps it).
struct VideoState {
  int32_t skip_counter = 0;          // frames still to skip before the next drawn one
  uint64_t limiter_deadline_us = 0;  // the next drawn frame is not shown before it
  uint32_t limiter_remainder = 0;    // 1/L-microsecond parts owed to the deadline
  int32_t fps_frames = 0;            // drawn frames since the last figure
  uint64_t fps_deadline_us = 0;      // when the figure is next updated
  int32_t shown_fps = 0;
  char fps_text[24] = {};
  bool fps_drawn = false;         // the text is on the screen, above the picture
  const char* message = nullptr;  // a line over play, such as "Screenshot saved !"
  const char* mark = nullptr;     // a word over the picture, such as "Paused"
  int32_t message_frames = 0;     // drawn frames it stays for
  // The difficulty switches' positions last seen, and how many more drawn
  // frames the line that shows them stays up after one moved.
  bool left_b = false, right_b = false;
  int32_t switch_frames = 0;
  bool switch_line_up = false;
  char switch_text[32] = {};
  // The desktop window as last looked at, to tell what the player did to it
  // from what a settings file or a reset asks of it.
  bool window_seen = false;
  bool full_screen_seen = false;
  int window_scale_seen = 0;
};

// One emulated frame onto the screen, with the virtual keyboard over it while
// it is open during play.
void video_present_frame(bool with_keyboard);

// False when frame skip will drop the next frame: nothing need draw it for the screen.
bool video_next_frame_shown();
// A line shown below the picture for about a second of play (the text is
// kept, not copied).
void video_show_message(const char* text);
// The line shown now, or nullptr.
const char* video_message();
// A word drawn over the picture at every frame shown while it is set
// ("Paused"); nullptr takes it away. The text is kept, not copied.
void video_show_mark(const char* text);
const char* video_mark();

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
