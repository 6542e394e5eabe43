// Video: the emulated picture onto the 320x240 screen, frame skip, the speed
// limiter, the frame-rate display and the screenshot countdown.
#pragma once
#include <cstdint>

extern uint16_t host_palette[256];
extern int32_t screenshot_countdown;

void video_build_palette();
void video_present_frame();
void video_render_capture();

// Frame skip restarts (the settings menu calls this when it changes the skip).
void video_reset_skip();
// Back to the state at program start (tests).
void video_reset_state();
