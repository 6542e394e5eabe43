#include "Video.h"

#include <cstdio>
#include <cstring>

#include "Picture.h"
#include "Platform.h"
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
constexpr int FPS_TEXT_WIDTH = 6 * 15;             // the longest text, "200 MHz  60 fps", in 6-pixel cells
constexpr int32_t MESSAGE_FRAMES = 60;             // a message stays about a second
constexpr int MESSAGE_Y = SCREEN_HEIGHT - 10;      // the screen's last text row, below the picture
constexpr UiColour MESSAGE_COLOUR = COLOUR_YELLOW;

struct VideoState {
  int32_t skip_counter = 0;           // frames still to skip before the next drawn one
  uint64_t limiter_deadline_us = 0;   // the next drawn frame is not shown before it
  uint32_t limiter_remainder = 0;     // 1/L-microsecond parts owed to the deadline
  int32_t fps_frames = 0;             // drawn frames since the last figure
  uint64_t fps_deadline_us = 0;       // when the figure is next updated
  int32_t shown_fps = 0;
  char fps_text[24] = {};
  bool fps_drawn = false;             // the text is on the screen, above the picture
  const char* message = nullptr;      // a line over play, such as "Screenshot saved !"
  int32_t message_frames = 0;         // drawn frames it stays for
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

// The frame rate with its unit; on the handheld the clock it runs at too.
void format_frame_rate() {
  if (platform_drives_hardware())
    std::snprintf(video.fps_text, sizeof video.fps_text, "%3d MHz %3d fps", int(settings.clock_applied),
                  int(video.shown_fps));
  else
    std::snprintf(video.fps_text, sizeof video.fps_text, "%3d fps", int(video.shown_fps));
}

// The text sits mostly above the picture, where no frame draws: once it is
// switched off its place is cleared, or the last figure would stay there.
void draw_frame_rate() {
  if (settings.show_fps) {
    ui_draw_text_opaque(0, 0, video.fps_text, FPS_TEXT_COLOUR, FPS_BACKGROUND);
    video.fps_drawn = true;
  } else if (video.fps_drawn) {
    ui_fill_rect(0, 0, FPS_TEXT_WIDTH - 1, PICTURE_SCREEN_TOP - 1, FPS_BACKGROUND, 0);
    video.fps_drawn = false;
  }
}

// The message below the picture, then its place cleared when its time is up.
void draw_message() {
  if (!video.message) return;
  if (video.message_frames-- > 0) {
    ui_draw_text_opaque(0, MESSAGE_Y, video.message, ui_map_rgb(MESSAGE_COLOUR), FPS_BACKGROUND);
    return;
  }
  // The picture's own rows are drawn again by the next frame; only the rows
  // below it keep the message unless they are cleared.
  constexpr int below_picture = PICTURE_SCREEN_TOP + PICTURE_ROWS;
  ui_fill_rect(0, below_picture, SCREEN_WIDTH - 1, SCREEN_HEIGHT - below_picture - 1, FPS_BACKGROUND, 0);
  video.message = nullptr;
}

void take_screenshot_when_due(SDL_Surface* screen) {
  if (screenshot_countdown == 0) return;
  --screenshot_countdown;
  if (screenshot_countdown > 0) return;
  screenshot_countdown = 0;
  if (!screen) return;
  video_show_message(take_screenshot_of(screen) ? "Screenshot saved !" : "Can't save screenshot !");
}

}  // namespace

void video_show_message(const char* text) {
  video.message = text;
  video.message_frames = MESSAGE_FRAMES;
}

void video_present_frame_on(SDL_Surface* screen, bool with_keyboard) {
  if (video.skip_counter > 0 && settings.skip_frames > 0) {
    --video.skip_counter;
    return;
  }
  video.skip_counter = settings.skip_frames;

  picture_copy(screen, PICTURE_SCREEN_TOP);
  uint64_t now = limit_speed(ticks_now_us(), settings.speed_limit_fps);
  if (settings.show_fps) count_frame_rate(now);

  if (settings.show_fps) format_frame_rate();
  // The overlays and the flip go through the toolkit, onto its screen.
  if (ui_screen()) {
    if (with_keyboard) {
      vkbd_move(-10, -65);
      vkbd_draw(settings.keyboard_see_through);
    }
    draw_frame_rate();
    draw_message();
    ui_flip();
  }
  take_screenshot_when_due(screen);
}

void video_present_frame(bool with_keyboard) { video_present_frame_on(ui_screen(), with_keyboard); }

const char* video_fps_text() { return video.fps_text; }

void video_reset_skip() { video.skip_counter = 0; }

void video_reset_state() {
  video = VideoState{};
  screenshot_countdown = 0;
}
