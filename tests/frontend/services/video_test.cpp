// The picture copy onto the screen, frame skip, the speed limiter's pacing on
// a fake clock, the frame-rate figure and the screenshot countdown.
#include <gtest/gtest.h>

#include <filesystem>

#include <SDL/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "Input.h"
#include "Maria.h"
#include "Memory.h"
#include "Paths.h"
#include "Platform.h"
#include "PngFixture.h"
#include "Region.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

// Time passes only when the code sleeps or reads the clock (a microsecond a
// reading), so the limiter's pacing is computed, never waited for.
struct FakeClock {
  static uint64_t us;
  static uint64_t slept_ms;
  static uint32_t sleeps;
  static uint32_t now_ms() { return uint32_t(us / 1000); }
  static void sleep_ms(uint32_t ms) {
    us += uint64_t(ms) * 1000;
    slept_ms += ms;
    ++sleeps;
  }
  static uint64_t now_us() { return ++us; }
};
uint64_t FakeClock::us = 0;
uint64_t FakeClock::slept_ms = 0;
uint32_t FakeClock::sleeps = 0;
const TickSource FAKE_TICKS = {FakeClock::now_ms, FakeClock::sleep_ms, FakeClock::now_us};

constexpr uint16_t SENTINEL = 0xF00F;

uint16_t pixel(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

void fill(SDL_Surface* s, uint16_t value) {
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = value;
}

// Every entry distinct, and no entry equal to the sentinel.
void distinct_palette() {
  for (int i = 0; i < 256; ++i) host_palette[i] = uint16_t((i * 257) ^ 0x5A3C);
}

void fill_picture(uint8_t value) {
  for (auto& row : session().console().maria.frameBuffer)
    for (uint8_t& b : row) b = value;
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_set_startup_values();
    paths_set(dir.path(), ".");
    session().settings.speed_limit_fps = 0;
    video_reset_state();
    FakeClock::us = 5000000;
    FakeClock::slept_ms = 0;
    FakeClock::sleeps = 0;
    ticks_set_source(&FAKE_TICKS);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    screen = SDL_SetVideoMode(320, 240, 16, 0);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    ASSERT_EQ(screen->pitch, 640);
    // The toolkit draws the frame-rate text: on this screen, not on one an
    // earlier test of the process opened and SDL has since freed.
    ui_set_screen(screen);
    distinct_palette();
    fill(screen, SENTINEL);
  }
  void TearDown() override {
    session().console().region.reset(TvSystem::Ntsc);
    paths_set(".", ".");
    ticks_set_source(nullptr);
    ui_set_screen(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Presents one frame of a picture that shows value; true when it was drawn.
  bool present(uint8_t value) {
    fill_picture(value);
    video_present_frame_on(screen);
    // Below the frame-rate text, which covers the picture's first two rows.
    return pixel(screen, 0, PICTURE_SCREEN_TOP + 10) == host_palette[value];
  }

  test::TempDir dir;
  SDL_Surface* screen = nullptr;
};

// NTSC's 224 picture rows (FrameBuffer rows 10 to 233) sit in the middle of
// the 240-row screen; PAL's 274 (rows 10 to 283) do not fit, and the middle
// 240 of them (rows 27 to 266) fill it.
TEST_F(VideoTest, EachSystemsPictureGoesOntoTheScreenThroughThePalette) {
  Console& console = session().console();
  for (int r = 0; r < FRAME_BUFFER_ROWS; ++r)
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x) console.maria.frameBuffer[r][x] = uint8_t(r * 7 + x * 3);
  struct System {
    TvSystem system;
    int first_row, rows, screen_top;
  } systems[] = {{TvSystem::Ntsc, 10, 224, 8}, {TvSystem::Pal, 27, 240, 0}};
  // A wider surface (its rows further apart) takes the picture from its row 0.
  SDL_Surface* wide = SDL_CreateRGBSurface(0, 322, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(wide->pitch, 640);
  for (const System& system : systems) {
    SCOPED_TRACE(system.first_row);
    console.region.reset(system.system);
    fill(screen, SENTINEL);
    fill(wide, SENTINEL);
    video_present_frame_on(screen);
    picture_copy(wide, 0);
    struct Case {
      SDL_Surface* surface;
      int top;
    } cases[] = {{screen, system.screen_top}, {wide, 0}};
    for (const Case& c : cases) {
      int wrong = 0;
      for (int y = 0; y < c.surface->h; ++y) {
        for (int x = 0; x < c.surface->w; ++x) {
          const int k = y - c.top;
          uint16_t expected = k >= 0 && k < system.rows && x < PICTURE_COLUMNS
                                  ? host_palette[console.maria.frameBuffer[system.first_row + k][x]]
                                  : SENTINEL;
          if (pixel(c.surface, x, y) != expected && ++wrong < 5)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") at top " << c.top;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  SDL_FreeSurface(wide);
}

// Rows Maria drew in host pixels are copied as they are, the others converted,
// onto surfaces whose rows start on word boundaries and onto one whose do not.
TEST_F(VideoTest, RowsDrawnInHostPixelsAreCopiedAndTheOthersConverted) {
  Console& console = session().console();
  for (int r = 0; r < FRAME_BUFFER_ROWS; ++r)
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x) console.maria.frameBuffer[r][x] = uint8_t(r * 7 + x * 3);
  uint8_t* registers = console.memory.base() + Maria::BACKGRND;
  for (int i = 0; i < 32; ++i) registers[i] = uint8_t(0x40 + 5 * i);
  uint8_t entries[LINE_BUFFER_SIZE];
  for (int x = 0; x < LINE_BUFFER_SIZE; ++x) entries[x] = uint8_t(x * 11);
  console.maria.setColourPalette(host_palette);
  for (int r = FIRST_PICTURE_ROW; r <= LAST_PICTURE_ROW; r += 3) console.maria.storeLine(r, 0, entries);

  SDL_Surface* odd = SDL_CreateRGBSurface(0, 321, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(odd, nullptr);
  SDL_Surface* surfaces[] = {screen, odd};
  for (SDL_Surface* surface : surfaces) {
    SCOPED_TRACE(surface->pitch);
    fill(surface, SENTINEL);
    picture_copy(surface, 0);
    int wrong = 0;
    for (int k = 0; k < PICTURE_ROWS; ++k) {
      const int r = FIRST_PICTURE_ROW + k;
      EXPECT_EQ(console.maria.colourRowCurrent(r), (r - FIRST_PICTURE_ROW) % 3 == 0);
      for (int x = 0; x < PICTURE_COLUMNS; ++x)
        if (pixel(surface, x, k) != host_palette[console.maria.frameBuffer[r][x]] && ++wrong < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << k << ")";
    }
    EXPECT_EQ(wrong, 0);
  }
  console.maria.setColourPalette(nullptr);
  SDL_FreeSurface(odd);
}

// The picture row under a screen row, as a light gun aimed there counts it:
// NTSC's picture starts at screen row 8; PAL's first 17 rows are not shown.
TEST_F(VideoTest, ScreenRowsNameThePictureRowsTheyShow) {
  const struct {
    TvSystem system;
    int screen_row, picture_row;
  } cases[] = {
      {TvSystem::Ntsc, 7, -1},   {TvSystem::Ntsc, 8, 0},  {TvSystem::Ntsc, 231, 223},
      {TvSystem::Ntsc, 232, -1}, {TvSystem::Pal, 0, 17},  {TvSystem::Pal, 239, 256},
      {TvSystem::Pal, 240, -1},  {TvSystem::Pal, -1, -1},
  };
  for (const auto& c : cases) {
    session().console().region.reset(c.system);
    EXPECT_EQ(picture_row_on_screen(c.screen_row), c.picture_row)
        << c.screen_row << (c.system == TvSystem::Pal ? " PAL" : " NTSC");
  }
}

TEST_F(VideoTest, SurfaceTooSmallForThePictureIsLeftAlone) {
  SDL_Surface* small = SDL_CreateRGBSurface(0, 320, 200, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(small, nullptr);
  fill(small, SENTINEL);
  fill_picture(1);
  picture_copy(small, 0);
  EXPECT_EQ(pixel(small, 0, 0), SENTINEL);
  SDL_FreeSurface(small);
}

TEST_F(VideoTest, FrameSkipDrawsOneFrameInSkipPlusOne) {
  struct Case {
    int32_t skip;
    const char* drawn;  // one letter per frame: D drawn, s skipped
  } cases[] = {
      {0, "DDDDDD"},
      {1, "DsDsDs"},
      {2, "DssDssDss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    video_reset_state();
    session().settings.skip_frames = c.skip;
    std::string seen, foretold;
    for (size_t i = 0; c.drawn[i]; ++i) {
      foretold += video_next_frame_shown() ? 'D' : 's';
      seen += present(uint8_t(i + 1)) ? 'D' : 's';
    }
    EXPECT_EQ(seen, c.drawn);
    EXPECT_EQ(foretold, c.drawn) << "what the frame loop is told before each frame";
  }
}

TEST_F(VideoTest, SkipTurnedOffWhileFramesRemainDrawsTheNextFrame) {
  session().settings.skip_frames = 2;
  ASSERT_TRUE(present(1));
  ASSERT_FALSE(present(2));  // one more frame still to skip
  session().settings.skip_frames = 0;
  EXPECT_TRUE(present(3));
  EXPECT_TRUE(present(4));
}

TEST_F(VideoTest, LimitOf60GivesSixtyDrawnFramesEachSecondAndSleeps) {
  session().settings.speed_limit_fps = 60;
  present(1);  // sets the first deadline
  const uint64_t start = FakeClock::us;
  int frames = 0;
  while (FakeClock::us < start + 10 * 1000000ull) {
    video_present_frame_on(screen);
    ++frames;
  }
  EXPECT_NEAR(frames, 600, 1);  // whole-millisecond steps would give 625
  // The waiting was done asleep, all but the last two milliseconds or so of each frame.
  EXPECT_GT(FakeClock::slept_ms, 10 * 1000 * 85 / 100);
}

TEST_F(VideoTest, LimitPacesDrawnFramesOnlySoSkippedFramesRunFaster) {
  session().settings.speed_limit_fps = 50;
  session().settings.skip_frames = 1;
  present(1);
  const uint64_t start = FakeClock::us;
  int frames = 0;
  while (FakeClock::us < start + 2 * 1000000ull) {
    video_present_frame_on(screen);
    ++frames;
  }
  EXPECT_NEAR(frames, 200, 2);  // 100 drawn, 100 skipped
}

TEST_F(VideoTest, FrameArriving200MsLateDoesNotWaitAndTheNextWaitsOnePeriod) {
  session().settings.speed_limit_fps = 50;
  present(1);
  FakeClock::us += 200000;
  const uint32_t sleeps = FakeClock::sleeps;
  const uint64_t late = FakeClock::us;
  present(2);
  EXPECT_EQ(FakeClock::sleeps, sleeps);
  EXPECT_LT(FakeClock::us - late, 10u);  // no wait, only the clock reading
  const uint64_t shown = FakeClock::us;
  present(3);
  // The lost 200 ms are not made up: the next frame waits a whole 20 ms period.
  EXPECT_GE(FakeClock::us - shown, 20000u - 10);
  EXPECT_LT(FakeClock::us - shown, 20000u + 50);
}

// The limiter holds a PAL console to its 50 frames a second: the setting is
// a ceiling, and the console's own rate is the other.
TEST_F(VideoTest, LimitIsTheSettingButNoMoreThanTheConsolesRate) {
  const struct {
    TvSystem system;
    int32_t setting, limit;
  } cases[] = {
      {TvSystem::Ntsc, 60, 60}, {TvSystem::Pal, 60, 50}, {TvSystem::Pal, 55, 50},
      {TvSystem::Pal, 30, 30},  {TvSystem::Pal, 0, 0},   {TvSystem::Ntsc, 0, 0},
  };
  for (const auto& c : cases) {
    session().console().region.reset(c.system);
    session().settings.speed_limit_fps = c.setting;
    EXPECT_EQ(video_frame_limit(), c.limit) << c.setting << (c.system == TvSystem::Pal ? " PAL" : " NTSC");
  }
}

TEST_F(VideoTest, NoLimitNeverWaits) {
  session().settings.speed_limit_fps = 0;
  const uint64_t start = FakeClock::us;
  for (int i = 0; i < 100; ++i) video_present_frame_on(screen);
  EXPECT_EQ(FakeClock::sleeps, 0u);
  EXPECT_LT(FakeClock::us - start, 1000u);
}

TEST_F(VideoTest, FrameRateTextShowsClockAndEmulatedFramesPerSecond) {
  session().settings.show_fps = 1;
  session().settings.skip_frames = 1;
  session().clock_applied = 200;
  // Drawn frames 34 ms apart: the first sets the deadline one second on, the
  // 30th after it is the first past it, so 30 drawn frames are counted.
  const uint64_t start = FakeClock::us;
  for (int k = 0; k <= 30; ++k) {
    FakeClock::us = start + uint64_t(k) * 34000;
    ASSERT_TRUE(present(uint8_t(k + 1)));
    present(0);  // skipped
  }
  // The figure says what it is, over the console's own rate; the clock is the handheld's only.
  const bool handheld = platform_drives_hardware();
  EXPECT_STREQ(video_fps_text(), handheld ? "200 MHz  60/60 fps" : " 60/60 fps");
  session().clock_applied = 430;
  present(50);
  EXPECT_STREQ(video_fps_text(), handheld ? "430 MHz  60/60 fps" : " 60/60 fps");
  session().console().region.reset(TvSystem::Pal);
  present(0);  // skipped
  present(51);
  EXPECT_STREQ(video_fps_text(), handheld ? "430 MHz  60/50 fps" : " 60/50 fps")
      << "the console's own rate follows its system";
}

// The text stands mostly above the picture, where no frame draws: switched
// off during play, it is gone from the very next frame.
TEST_F(VideoTest, FrameRateTextGoesTheFrameItIsSwitchedOff) {
  auto text_pixels = [&] {
    int lit = 0;
    for (int y = 0; y < PICTURE_SCREEN_TOP; ++y)
      for (int x = 0; x < 6 * 18; ++x) lit += pixel(screen, x, y) == 0xFFFF;
    return lit;
  };
  session().settings.show_fps = 1;
  present(1);
  present(2);
  ASSERT_GT(text_pixels(), 0);
  session().settings.show_fps = 0;
  present(3);
  EXPECT_EQ(text_pixels(), 0);
  EXPECT_EQ(pixel(screen, 6 * 18, 0), SENTINEL) << "nothing past the text's place is touched";
}

TEST_F(VideoTest, ScreenshotWaitsForTenDrawnFramesAcrossSkippedOnes) {
  session().settings.skip_frames = 2;
  session().settings.show_fps = 1;
  session().screenshot_countdown = SCREENSHOT_DELAY_FRAMES;
  const std::string shot = dir.file("scr/default_0.png");
  // Drawn frames are calls 1, 4, 7, ...: the tenth is call 28.
  for (int call = 1; call < 28; ++call) {
    present(uint8_t(call));
    ASSERT_FALSE(file_exists(shot)) << "call " << call;
  }
  present(28);
  EXPECT_TRUE(file_exists(shot));
  EXPECT_EQ(session().screenshot_countdown, 0);
  EXPECT_EQ(session().screenshot_number, 1);

  // It holds the console's picture of the frame presented, as the runner's
  // --png has it: its 224 rows, and nothing drawn over it (the frame rate).
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test::readRgbPng(shot, w, h, rgb));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 224);
  const uint8_t* shown = session().console().region.state.active_palette + 3 * 28;
  size_t other = 0;
  for (size_t at = 0; at < rgb.size(); at += 3) other += std::memcmp(&rgb[at], shown, 3) != 0;
  EXPECT_EQ(other, 0u);

  for (int call = 0; call < 40; ++call) present(1);
  EXPECT_EQ(session().screenshot_number, 1);  // no further shot
}

// A screenshot says whether it was saved, below the picture, for about a
// second of play; then the rows below the picture are black again.
TEST_F(VideoTest, ScreenshotSaysSavedBelowThePictureForASecond) {
  const uint16_t yellow = uint16_t(ui_map_rgb(COLOUR_YELLOW));
  auto message_pixels = [&] {
    int lit = 0;
    for (int y = PICTURE_SCREEN_TOP + PICTURE_ROWS; y < SCREEN_HEIGHT; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x) lit += pixel(screen, x, y) == yellow;
    return lit;
  };
  session().screenshot_countdown = 1;
  present(1);
  ASSERT_TRUE(file_exists(dir.file("scr/default_0.png")));
  present(2);
  EXPECT_GT(message_pixels(), 0) << "the message follows the shot";
  for (int frame = 0; frame < 58; ++frame) present(3);
  EXPECT_GT(message_pixels(), 0) << "still there near the second's end";
  for (int frame = 0; frame < 2; ++frame) present(4);
  EXPECT_EQ(message_pixels(), 0);
  for (int y = PICTURE_SCREEN_TOP + PICTURE_ROWS; y < SCREEN_HEIGHT; ++y)
    EXPECT_EQ(pixel(screen, 100, y), 0) << "row " << y << " is cleared";

  // No folder can be made: the message says so, and no file is claimed.
  std::filesystem::remove_all(dir.file("scr"));
  test::writeFile(dir.file("scr"), {0});
  session().screenshot_countdown = 1;
  present(5);
  present(6);
  EXPECT_GT(message_pixels(), 0);
  EXPECT_EQ(session().screenshot_number, 1);
}

}  // namespace

namespace {

bool row_band_has(SDL_Surface* s, uint16_t colour) {
  for (int y = 232; y < 240; ++y)
    for (int x = 0; x < s->w; ++x)
      if (pixel(s, x, y) == colour) return true;
  return false;
}

}  // namespace

// A moved difficulty switch shows both positions under the picture for two
// seconds of drawn frames; then the rows are black again.
TEST_F(VideoTest, AMovedDifficultySwitchShowsThePositionsUnderThePicture) {
  input_reset_state();
  const uint16_t white = uint16_t(ui_map_rgb(COLOUR_WHITE));
  present(1);
  EXPECT_STREQ(video_switch_text(), "");
  key_apply(RIGHT_DIFFICULTY, true);
  key_apply(RIGHT_DIFFICULTY, false);
  present(1);
  EXPECT_STREQ(video_switch_text(), "DIFFICULTY  LEFT A  RIGHT B");
  EXPECT_TRUE(row_band_has(screen, white));
  EXPECT_EQ(pixel(screen, 0, 231), host_palette[1]) << "the picture's last row stays whole";
  for (int k = 0; k < 120; ++k) present(1);
  EXPECT_STREQ(video_switch_text(), "");
  EXPECT_FALSE(row_band_has(screen, white));
  video_present_frame_on(screen, true);
  EXPECT_STREQ(video_switch_text(), "DIFFICULTY  LEFT A  RIGHT B") << "shown while the keyboard is open";
  input_reset_state();
}
