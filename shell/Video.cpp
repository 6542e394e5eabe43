#include "Video.h"

#include <cstdio>
#include <cstring>

#include "Machine.h"
#include "Picture.h"
#include "Settings.h"
#include "Slots.h"
#include "Ticks.h"
#include "Screen.h"
#include "Toolkit.h"
#include "Vkbd.h"


namespace {

constexpr uint64_t MICROSECONDS_PER_SECOND = 1000000;
// Below this much waiting time the limiter polls the clock instead of
// sleeping: a sleep may overrun by a millisecond or more.
constexpr uint64_t POLL_WINDOW_US = 2000;
constexpr uint32_t FPS_TEXT_COLOUR = 0x00FFFFFF;  // every bit of a 16-bit pixel set
constexpr uint32_t FPS_BACKGROUND = 0;

struct VideoState {
  int32_t skip_counter = 0;           // frames still to skip before the next drawn one
  uint64_t limiter_deadline_us = 0;   // the next drawn frame is not shown before it
  uint32_t limiter_remainder = 0;     // 1/L-microsecond parts owed to the deadline
  int32_t fps_frames = 0;             // drawn frames since the last figure
  uint64_t fps_deadline_us = 0;       // when the figure is next updated
  int32_t shown_fps = 0;
  char fps_text[16] = {};
};

VideoState video;

// Holds the drawn frames to L a second. The deadline advances by exactly
// 1000000 / L microseconds, the remainder carried, so a limit of 60 gives 60
// frames a second and not the 62.5 of whole milliseconds. Returns the time
// at which the frame may be shown.
uint64_t limit_speed(uint64_t now, int32_t limit) {
  if (limit <= 0) return now;
  while (now < video.limiter_deadline_us) {
    uint64_t remaining = video.limiter_deadline_us - now;
    // Yield the processor for all but the last stretch, then poll.
    if (remaining > POLL_WINDOW_US) ticks_sleep_ms(uint32_t((remaining - POLL_WINDOW_US / 2) / 1000));
    now = ticks_now_us();
  }
  const uint32_t l = uint32_t(limit);
  video.limiter_remainder += uint32_t(MICROSECONDS_PER_SECOND % l);
  video.limiter_deadline_us += MICROSECONDS_PER_SECOND / l + video.limiter_remainder / l;
  video.limiter_remainder %= l;
  // Fallen behind: start again from now; the lost time is not made up.
  if (video.limiter_deadline_us < now) {
    video.limiter_deadline_us = now + MICROSECONDS_PER_SECOND / l;
    video.limiter_remainder = 0;
  }
  return now;
}

void count_frame_rate(uint64_t now) {
  ++video.fps_frames;
  if (video.fps_deadline_us < now) {
    video.fps_deadline_us = now + MICROSECONDS_PER_SECOND;
    video.shown_fps = (settings.skip_frames + 1) * video.fps_frames;
    video.fps_frames = 0;
  }
}

}  // namespace

void video_present_frame_on(SDL_Surface* screen, bool with_keyboard) {
  if (video.skip_counter > 0 && settings.skip_frames > 0) {
    --video.skip_counter;
    return;
  }
  video.skip_counter = settings.skip_frames;

  picture_copy(screen, picture_area().screen_top);
  uint64_t now = limit_speed(ticks_now_us(), video_frame_limit());
  if (settings.show_fps) count_frame_rate(now);

  if (settings.show_fps)
    std::snprintf(video.fps_text, sizeof video.fps_text, "%03d %3d/%d", int(settings.clock_applied),
                  int(video.shown_fps), int(Machine::framesPerSecond()));
  // The overlays and the flip go through the toolkit, onto its screen.
  if (ui_screen()) {
    if (with_keyboard) {
      vkbd_move(-10, -65);
      vkbd_draw(settings.keyboard_see_through);
    }
    if (settings.show_fps) ui_draw_text_opaque(0, 0, video.fps_text, FPS_TEXT_COLOUR, FPS_BACKGROUND);
    ui_flip();
  }

  if (screenshot_countdown != 0) {
    --screenshot_countdown;
    if (screenshot_countdown <= 0) {
      screenshot_countdown = 0;
      if (screen) take_screenshot_of(screen);
    }
  }
}

int32_t video_frame_limit() {
  const int32_t wanted = settings.speed_limit_fps;
  const int32_t console = int32_t(Machine::framesPerSecond());
  if (wanted <= 0) return 0;
  return wanted < console ? wanted : console;
}

void video_present_frame(bool with_keyboard) { video_present_frame_on(ui_screen(), with_keyboard); }

const char* video_fps_text() { return video.fps_text; }

void video_reset_skip() { video.skip_counter = 0; }

void video_reset_state() {
  video = VideoState{};
  screenshot_countdown = 0;
}
