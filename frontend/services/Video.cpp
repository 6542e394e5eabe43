#include "Video.h"

#include <cstdio>
#include <cstring>

#include "Input.h"
#include "Picture.h"
#include "Platform.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Vkbd.h"

namespace {

constexpr uint64_t MICROSECONDS_PER_SECOND = 1000000;
// Below this much waiting time the limiter polls the clock instead of
// sleeping: a sleep may overrun by a millisecond or more.
constexpr uint64_t POLL_WINDOW_US = 2000;
constexpr uint32_t FPS_TEXT_COLOUR = 0x00FFFFFF;  // every bit of a 16-bit pixel set
constexpr uint32_t FPS_BACKGROUND = 0;
constexpr int FPS_TEXT_WIDTH = 6 * 18;         // the longest text, "200 MHz  60/60 fps", in 6-pixel cells
constexpr int32_t MESSAGE_FRAMES = 60;         // a message stays about a second
constexpr int MESSAGE_Y = SCREEN_HEIGHT - 10;  // the screen's last text row, below the picture
constexpr UiColour MESSAGE_COLOUR = COLOUR_YELLOW;

VideoState& video() { return session().video; }

void take_window(Settings& settings, const WindowLayout& shown) {
  settings.full_screen = shown.full_screen ? 1 : 0;
  if (!shown.full_screen) settings.window_scale = shown.window_scale;
}

// Holds the drawn frames to L a second. The deadline advances by exactly
// 1000000 / L microseconds, the remainder carried, so a limit of 60 gives 60
// frames a second and not the 62.5 of whole milliseconds. Returns the time
// at which the frame may be shown.
uint64_t limit_speed(uint64_t now, int32_t limit) {
  if (limit <= 0) return now;
  while (now < video().limiter_deadline_us) {
    uint64_t remaining = video().limiter_deadline_us - now;
    // Yield the processor for all but the last stretch, then poll.
    if (remaining > POLL_WINDOW_US) ticks_sleep_ms(uint32_t((remaining - POLL_WINDOW_US / 2) / 1000));
    now = ticks_now_us();
  }
  const uint32_t l = uint32_t(limit);
  video().limiter_remainder += uint32_t(MICROSECONDS_PER_SECOND % l);
  video().limiter_deadline_us += MICROSECONDS_PER_SECOND / l + video().limiter_remainder / l;
  video().limiter_remainder %= l;
  // Fallen behind: start again from now; the lost time is not made up.
  if (video().limiter_deadline_us < now) {
    video().limiter_deadline_us = now + MICROSECONDS_PER_SECOND / l;
    video().limiter_remainder = 0;
  }
  return now;
}

void count_frame_rate(uint64_t now) {
  ++video().fps_frames;
  if (video().fps_deadline_us < now) {
    video().fps_deadline_us = now + MICROSECONDS_PER_SECOND;
    video().shown_fps = (session().settings.skip_frames + 1) * video().fps_frames;
    video().fps_frames = 0;
  }
}

constexpr int32_t SWITCH_LINE_FRAMES = 120;  // two seconds at 60 frames a second
constexpr int SWITCH_LINE_Y = 231;           // the caps' rows fall in the free rows 232 to 238
constexpr int SWITCH_CLEAR_Y = PICTURE_SCREEN_TOP + PICTURE_ROWS;

// The switches' positions in the free rows under the picture: while the
// virtual keyboard is open (which has them as keys) and for a while after
// either moved. Only the text's strokes are drawn, so the picture's last row
// stays whole; the rows are blacked out once the line goes.
void draw_switch_positions(bool with_keyboard) {
  const bool left_b = difficulty_is_b(LEFT_DIFFICULTY), right_b = difficulty_is_b(RIGHT_DIFFICULTY);
  if (left_b != video().left_b || right_b != video().right_b) video().switch_frames = SWITCH_LINE_FRAMES;
  video().left_b = left_b;
  video().right_b = right_b;
  const bool up = with_keyboard || video().switch_frames > 0;
  if (video().switch_frames > 0) --video().switch_frames;
  if (video().switch_line_up || up) ui_fill_rect(0, SWITCH_CLEAR_Y, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
  video().switch_line_up = up;
  // A message over play uses the same rows and goes first.
  if (!up || video().message) return;
  std::snprintf(video().switch_text, sizeof video().switch_text, "DIFFICULTY  LEFT %c  RIGHT %c",
                left_b ? 'B' : 'A', right_b ? 'B' : 'A');
  ui_draw_text_strokes(0, SWITCH_LINE_Y, video().switch_text, ui_map_rgb(COLOUR_WHITE));
}

// The frame rate with its unit, over the console's own rate (60 for NTSC, 50
// for PAL); on the handheld the clock it runs at too.
void format_frame_rate() {
  const int console = int(session().console().framesPerSecond());
  if (platform_drives_hardware())
    std::snprintf(video().fps_text, sizeof video().fps_text, "%3d MHz %3d/%d fps",
                  int(session().clock_applied), int(video().shown_fps), console);
  else
    std::snprintf(video().fps_text, sizeof video().fps_text, "%3d/%d fps", int(video().shown_fps), console);
}

// The text sits mostly above the picture, where no frame draws: once it is
// switched off its place is cleared, or the last figure would stay there.
void draw_frame_rate() {
  if (session().settings.show_fps) {
    ui_draw_text_opaque(0, 0, video().fps_text, FPS_TEXT_COLOUR, FPS_BACKGROUND);
    video().fps_drawn = true;
  } else if (video().fps_drawn) {
    ui_fill_rect(0, 0, FPS_TEXT_WIDTH - 1, PICTURE_SCREEN_TOP - 1, FPS_BACKGROUND, 0);
    video().fps_drawn = false;
  }
}

// The message below the picture, then its place cleared when its time is up.
void draw_message() {
  if (!video().message) return;
  if (video().message_frames-- > 0) {
    ui_draw_text_opaque(0, MESSAGE_Y, video().message, ui_map_rgb(MESSAGE_COLOUR), FPS_BACKGROUND);
    return;
  }
  // The picture's own rows are drawn again by the next frame; only the rows
  // below it keep the message unless they are cleared.
  constexpr int below_picture = PICTURE_SCREEN_TOP + PICTURE_ROWS;
  ui_fill_rect(0, below_picture, SCREEN_WIDTH - 1, SCREEN_HEIGHT - below_picture - 1, FPS_BACKGROUND, 0);
  video().message = nullptr;
}

// Over the picture's top rows, in the middle, where the player looks: the
// picture under it is drawn again at every frame shown.
void draw_mark() {
  if (!video().mark) return;
  constexpr int CELL = 6, MARK_Y = PICTURE_SCREEN_TOP + 8;
  const int x = (SCREEN_WIDTH - CELL * int(std::strlen(video().mark))) / 2;
  ui_draw_text_opaque(x, MARK_Y, video().mark, ui_map_rgb(COLOUR_YELLOW), FPS_BACKGROUND);
}

void take_screenshot_when_due(SDL_Surface* screen) {
  int32_t& countdown = session().screenshot_countdown;
  if (countdown == 0) return;
  --countdown;
  if (countdown > 0) return;
  countdown = 0;
  if (!screen) return;
  // The player learns where it went.
  if (take_screenshot()) {
    session().screenshot_message = "Saved " + session().screenshot_file;
    video_show_message(session().screenshot_message.c_str());
  } else {
    video_show_message("Can't save screenshot !");
  }
}

}  // namespace

bool video_next_frame_shown() { return !(video().skip_counter > 0 && session().settings.skip_frames > 0); }

void video_show_message(const char* text) {
  video().message = text;
  video().message_frames = MESSAGE_FRAMES;
}

const char* video_message() { return video().message; }

void video_show_mark(const char* text) { video().mark = text; }
const char* video_mark() { return video().mark; }

void video_present_frame_on(SDL_Surface* screen, bool with_keyboard) {
  if (!video_next_frame_shown()) {
    --video().skip_counter;
    return;
  }
  video().skip_counter = session().settings.skip_frames;

  picture_copy(screen, picture_area().screen_top);
  uint64_t now = limit_speed(ticks_now_us(), video_frame_limit());
  if (session().settings.show_fps) count_frame_rate(now);

  if (session().settings.show_fps) format_frame_rate();
  // The overlays and the flip go through the toolkit, onto its screen.
  if (ui_screen()) {
    if (with_keyboard) {
      vkbd_move(-10, -65);
      vkbd_draw(session().settings.keyboard_see_through);
      vkbd_draw_hint();
    }
    draw_mark();
    draw_frame_rate();
    draw_switch_positions(with_keyboard);
    draw_message();
    ui_flip();
  }
  take_screenshot_when_due(screen);
}

int32_t video_frame_limit() {
  const int32_t wanted = session().settings.speed_limit_fps;
  const int32_t console = int32_t(session().console().framesPerSecond());
  if (wanted <= 0) return 0;
  return wanted < console ? wanted : console;
}

void video_present_frame(bool with_keyboard) { video_present_frame_on(ui_screen(), with_keyboard); }

const char* video_fps_text() { return video().fps_text; }
const char* video_switch_text() { return video().switch_line_up ? video().switch_text : ""; }

void video_reset_skip() { video().skip_counter = 0; }

void video_window_sync(Settings& settings, bool apply) {
  WindowLayout shown = screen_layout();
  if (!shown.window || shown.window == screen_surface()) return;  // the handheld's display has no window
  const bool player_moved = !video().window_seen || shown.full_screen != video().full_screen_seen ||
                            shown.window_scale != video().window_scale_seen;
  if (player_moved) take_window(settings, shown);
  if (apply) {
    screen_show(settings.window_scale, settings.full_screen != 0);
    shown = screen_layout();
    take_window(settings, shown);
  }
  video().window_seen = true;
  video().full_screen_seen = shown.full_screen;
  video().window_scale_seen = shown.window_scale;
}

void video_reset_state() { video() = VideoState{}; }
