// The desktop window: the screen scaled by whole factors and centred on
// black after the library's resize event, the full-screen keys, the factor
// and the choice kept in the settings, and the title.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstring>
#include <string>

#include "Buttons.h"
#include "FrontEndHome.h"
#include "Pointer.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

uint16_t pixel(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

void push(const SDL_Event& event) {
  SDL_Event copy = event;
  ASSERT_EQ(SDL_PushEvent(&copy), 0);
}

void resize_to(int w, int h) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_VIDEORESIZE;
  event.resize.w = w;
  event.resize.h = h;
  push(event);
  ButtonState state;
  buttons_read(state);
  video_window_sync(session().settings, false);  // as the front end's next pass does
}

void press_key(SDLKey key, SDLMod mod) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_KEYDOWN;
  event.key.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  push(event);
}

constexpr uint16_t CORNER = 0xF800, FAR_CORNER = 0x07E0, BODY = 0x001F;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeClock::install();
    settings_set_startup_values();
    ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    test::drainEvents();
    buttons_reset();
    // A screen whose corners can be told apart from its body and from black.
    SDL_Surface* screen = ui_screen();
    SDL_FillRect(screen, nullptr, BODY);
    SDL_Rect corner = {0, 0, 1, 1}, far = {SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, 1, 1};
    SDL_FillRect(screen, &corner, CORNER);
    SDL_FillRect(screen, &far, FAR_CORNER);
  }
  void TearDown() override {
    screen_close();
    ui_set_screen(nullptr);
    ticks_set_source(nullptr);
  }

  // The scaled screen's corners in the window, and black just outside them.
  static void expect_scaled(int scale, int x, int y) {
    const WindowLayout layout = screen_layout();
    ASSERT_EQ(layout.scale, scale);
    ASSERT_EQ(layout.x, x);
    ASSERT_EQ(layout.y, y);
    SDL_Surface* window = layout.window;
    const int right = x + SCREEN_WIDTH * scale - 1, bottom = y + SCREEN_HEIGHT * scale - 1;
    EXPECT_EQ(pixel(window, x, y), CORNER);
    EXPECT_EQ(pixel(window, x + scale - 1, y + scale - 1), CORNER) << "one pixel is a whole square";
    EXPECT_EQ(pixel(window, x + scale, y + scale), BODY);
    EXPECT_EQ(pixel(window, right, bottom), FAR_CORNER);
    EXPECT_EQ(pixel(window, right - scale + 1, bottom - scale + 1), FAR_CORNER);
    if (x > 0) {
      EXPECT_EQ(pixel(window, x - 1, y), 0) << "a black border on the left";
    }
    if (y > 0) {
      EXPECT_EQ(pixel(window, x, y - 1), 0) << "a black border on top";
    }
    if (right + 1 < window->w) {
      EXPECT_EQ(pixel(window, right + 1, bottom), 0);
    }
    if (bottom + 1 < window->h) {
      EXPECT_EQ(pixel(window, right, bottom + 1), 0);
    }
  }

  test::FrontEndHome home;
};

TEST_F(WindowTest, OpensAtThreeTimesTheScreen) {
  const WindowLayout layout = screen_layout();
  EXPECT_EQ(layout.window->w, 3 * SCREEN_WIDTH);
  EXPECT_EQ(layout.window->h, 3 * SCREEN_HEIGHT);
  EXPECT_FALSE(layout.full_screen);
  EXPECT_NE(layout.window, ui_screen()) << "the menus draw on the 320x240 screen, not on the window";
  EXPECT_EQ(ui_screen()->w, SCREEN_WIDTH);
  ui_flip();
  expect_scaled(3, 0, 0);
}

TEST_F(WindowTest, AResizeScalesByTheLargestWholeFactorCentredOnBlack) {
  struct Case {
    int w, h;
    int scale, x, y;
  };
  const Case cases[] = {
      {1000, 700, 2, 180, 110},                                                // the height decides
      {2000, 800, 3, 520, 40},  {640, 480, 2, 0, 0}, {639, 480, 1, 159, 120},  // one pixel short of twice
      {320, 240, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    resize_to(c.w, c.h);
    SDL_Surface* window = screen_layout().window;
    ASSERT_EQ(window->w, c.w);
    ASSERT_EQ(window->h, c.h);
    expect_scaled(c.scale, c.x, c.y);
    EXPECT_EQ(session().settings.window_scale, c.scale) << "the factor is kept in the settings";
  }
}

// A window smaller than the screen shows the whole of it, scaled down in its
// proportions and centred, never a corner of it; the pointer finds the
// screen's places in it.
TEST_F(WindowTest, AWindowSmallerThanTheScreenShowsItWholeScaledDown) {
  struct Case {
    int w, h;
    int x, y, width, height;
  };
  const Case cases[] = {
      {300, 200, 17, 0, 266, 200},  // the height decides
      {160, 240, 0, 60, 160, 120},  // the width decides
      {319, 240, 0, 0, 319, 239},   // one column short
      {40, 30, 0, 0, 40, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    resize_to(c.w, c.h);
    const WindowLayout layout = screen_layout();
    ASSERT_EQ(layout.window->w, c.w);
    ASSERT_EQ(layout.window->h, c.h);
    EXPECT_EQ(layout.x, c.x);
    EXPECT_EQ(layout.y, c.y);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(pixel(layout.window, c.x, c.y), CORNER);
    EXPECT_EQ(pixel(layout.window, c.x + c.width - 1, c.y + c.height - 1), FAR_CORNER) << "the whole screen";
    EXPECT_EQ(pixel(layout.window, c.x + c.width / 2, c.y + c.height / 2), BODY);
    if (c.x > 0) {
      EXPECT_EQ(pixel(layout.window, c.x - 1, c.y), 0) << "black beside it";
    }
    if (c.y > 0) {
      EXPECT_EQ(pixel(layout.window, c.x, c.y - 1), 0) << "black above it";
    }
    EXPECT_EQ(session().settings.window_scale, 1);

    SDL_Event motion{};
    motion.type = motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.x = uint16_t(c.x + c.width - 1);
    motion.motion.y = uint16_t(c.y + c.height - 1);
    pointer_forget();
    ASSERT_TRUE(pointer_take_event(motion));
    const PointerReading at = pointer_take();
    EXPECT_EQ(at.x, SCREEN_WIDTH - 1) << "the pointer over the last pixel shown is over the screen's last";
    EXPECT_EQ(at.y, SCREEN_HEIGHT - 1);
  }
}

TEST_F(WindowTest, F11AndAltEnterToggleFullScreenAndStartIsNotPressed) {
  for (SDLMod mod : {KMOD_NONE, KMOD_LALT}) {
    const SDLKey key = mod == KMOD_NONE ? SDLK_F11 : SDLK_RETURN;
    SCOPED_TRACE(mod);
    press_key(key, mod);
    ButtonState state;
    buttons_read(state);
    video_window_sync(session().settings, false);
    EXPECT_TRUE(screen_layout().full_screen);
    EXPECT_EQ(session().settings.full_screen, 1);
    EXPECT_EQ(state.mask & BUTTON_START, 0u);
    press_key(key, mod);
    buttons_read(state);
    video_window_sync(session().settings, false);
    EXPECT_FALSE(screen_layout().full_screen);
    EXPECT_EQ(session().settings.full_screen, 0);
    EXPECT_EQ(screen_layout().scale, 3) << "back to the window's factor";
  }
}

TEST_F(WindowTest, TheWindowFollowsTheSettingsItIsGiven) {
  session().settings.window_scale = 1;
  video_window_sync(session().settings, true);
  EXPECT_EQ(screen_layout().window->w, SCREEN_WIDTH);
  expect_scaled(1, 0, 0);
  session().settings.full_screen = 1;
  video_window_sync(session().settings, true);
  EXPECT_TRUE(screen_layout().full_screen);
  session().settings.full_screen = 0;
  session().settings.window_scale = 40;  // held to the largest factor
  video_window_sync(session().settings, true);
  EXPECT_EQ(screen_layout().scale, WINDOW_SCALE_MAX);
  EXPECT_EQ(session().settings.window_scale, WINDOW_SCALE_MAX);
}

TEST_F(WindowTest, TheTitleNamesTheGame) {
  char* title = nullptr;
  char* icon = nullptr;
  screen_set_title("Pole Position II");
  SDL_WM_GetCaption(&title, &icon);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::string(title), "Korvaxeon \xE2\x80\x94 Pole Position II");
}

}  // namespace
