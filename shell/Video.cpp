#include "Video.h"

// Placeholder until the video output lands.
uint16_t host_palette[256];
int32_t screenshot_countdown = 0;
void video_build_palette() {}
void video_present_frame() {}
void video_render_capture() {}
void video_reset_skip() {}
void video_reset_state() {}
