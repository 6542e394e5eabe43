// The button reader and the key translation, fed with real SDL key events.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "Buttons.h"
#include "KeyCodes.h"
#include "Ticks.h"

namespace {

// The desktop keys and the handheld's key codes of inputs 0 to 11.
struct HandheldKey {
  SDLKey symbol;
  int code;
  uint32_t bit;
};
const HandheldKey KEYS[] = {
    {SDLK_UP, 103, BUTTON_UP},       {SDLK_RIGHT, 106, BUTTON_RIGHT}, {SDLK_DOWN, 108, BUTTON_DOWN},
    {SDLK_LEFT, 105, BUTTON_LEFT},   {SDLK_SPACE, 57, BUTTON_X},      {SDLK_LCTRL, 29, BUTTON_A},
    {SDLK_LALT, 56, BUTTON_B},       {SDLK_LSHIFT, 42, BUTTON_Y},     {SDLK_ESCAPE, 1, BUTTON_SELECT},
    {SDLK_RETURN, 28, BUTTON_START}, {SDLK_TAB, 15, BUTTON_LTRIGGER}, {SDLK_BACKSPACE, 14, BUTTON_RTRIGGER},
};

SDL_keysym keysym(SDLKey symbol, int scancode) {
  SDL_keysym key;
  std::memset(&key, 0, sizeof key);
  key.sym = symbol;
  key.scancode = Uint8(scancode);
  return key;
}

// Symbol and scancode both set, so the events mean the same key to either build.
void push_key(SDLKey symbol, int scancode, bool down) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym = keysym(symbol, scancode);
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}
void push_input(int input, bool down) { push_key(KEYS[input].symbol, KEYS[input].code, down); }

uint32_t fake_ms = 0;
int sleeps = 0;
int release_after_sleeps = -1;  // wait_release test: B goes up after this many sleeps
uint32_t fake_now_ms() { return fake_ms; }
void fake_sleep_ms(uint32_t ms) {
  fake_ms += ms;
  if (++sleeps == release_after_sleeps) push_input(6, false);
}
uint64_t fake_now_us() { return uint64_t(fake_ms) * 1000; }
const TickSource FAKE_TICKS = {fake_now_ms, fake_sleep_ms, fake_now_us};

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    if (!SDL_GetVideoSurface()) {
      ASSERT_NE(SDL_SetVideoMode(320, 240, 16, 0), nullptr)
          << SDL_GetError();  // the event queue needs a screen
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    buttons_reset();
    fake_ms = 1000;
    sleeps = 0;
    release_after_sleeps = -1;
    ticks_set_source(&FAKE_TICKS);
  }
  void TearDown() override { ticks_set_source(nullptr); }

  ButtonState read() {
    ButtonState state;
    buttons_read(state);
    return state;
  }
};

TEST_F(ButtonsTest, EachKeySetsItsBitAndItsReleaseClearsIt) {
  for (int input = 0; input < 12; ++input) {
    SCOPED_TRACE(input);
    push_input(input, true);
    ButtonState state;
    EXPECT_TRUE(buttons_read(state));
    EXPECT_EQ(state.mask, KEYS[input].bit);
    push_input(input, false);
    EXPECT_FALSE(buttons_read(state));
    EXPECT_EQ(state.mask, 0u);
  }
}

TEST_F(ButtonsTest, OneEventPerReadingAndHeldKeysStayDown) {
  push_input(0, true);
  push_input(6, true);
  push_input(0, false);
  EXPECT_EQ(read().mask, uint32_t(BUTTON_UP));
  EXPECT_EQ(read().mask, uint32_t(BUTTON_UP | BUTTON_B));
  EXPECT_EQ(read().mask, uint32_t(BUTTON_B));
  // No event: the last mask again, B still held.
  EXPECT_EQ(read().mask, uint32_t(BUTTON_B));
}

TEST_F(ButtonsTest, OtherKeysAndEventsLeaveTheMaskAlone) {
  push_input(5, true);
  EXPECT_EQ(read().mask, uint32_t(BUTTON_A));
  push_key(SDLK_a, 30, true);
  push_key(SDLK_RCTRL, 97, true);
  SDL_Event motion;
  std::memset(&motion, 0, sizeof motion);
  motion.type = SDL_MOUSEMOTION;
  ASSERT_EQ(SDL_PushEvent(&motion), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(read().mask, uint32_t(BUTTON_A));
  push_key(SDLK_a, 30, false);
  EXPECT_EQ(read().mask, uint32_t(BUTTON_A));
}

TEST_F(ButtonsTest, TimeIsTicksTimesThousandWrappingAt32Bits) {
  fake_ms = 1234;
  EXPECT_EQ(read().time, 1234000u);
  // 4294968 ms is past 2^32 microseconds: the stamp wraps to 704.
  push_input(1, true);
  fake_ms = 4294968;
  ButtonState state = read();
  EXPECT_EQ(state.time, 704u);
  EXPECT_EQ(state.mask, uint32_t(BUTTON_RIGHT));
  fake_ms = 4294969;
  EXPECT_EQ(read().time, 1704u);  // no event: the new time with the old mask
}

// Queued releases are read without sleeping; a button still held with no
// event waiting sleeps 10 ms a reading instead of spinning.
TEST_F(ButtonsTest, WaitReleaseReadsQueuedEventsAtOnceAndSleepsWhileHeld) {
  push_input(4, true);
  push_input(7, true);
  read();
  read();
  push_input(4, false);
  push_input(7, false);
  buttons_wait_release();
  EXPECT_EQ(sleeps, 0);
  EXPECT_EQ(read().mask, 0u);
  SDL_Event event;
  EXPECT_EQ(SDL_PollEvent(&event), 0) << "both releases were consumed";

  push_input(6, true);
  read();
  release_after_sleeps = 5;
  buttons_wait_release();
  EXPECT_EQ(sleeps, 5);
  EXPECT_EQ(fake_ms, 1050u);
  EXPECT_EQ(read().mask, 0u);
}

TEST_F(ButtonsTest, ResetForgetsHeldKeys) {
  push_input(2, true);
  EXPECT_EQ(read().mask, uint32_t(BUTTON_DOWN));
  buttons_reset();
  EXPECT_EQ(read().mask, 0u);
}

TEST(KeyCodesTest, DesktopSymbolsOrHandheldScancodesGiveTheLinuxCodes) {
  for (const HandheldKey& key : KEYS) {
    SCOPED_TRACE(key.code);
    // The desktop build must ignore the (X11) scancode and the handheld the symbol.
    SDL_keysym event = platform_key_uses_scancode() ? keysym(SDLK_UNKNOWN, key.code) : keysym(key.symbol, 9);
    EXPECT_EQ(platform_key_code(event), key.code);
  }
  if (!platform_key_uses_scancode()) {
    EXPECT_EQ(platform_key_code(keysym(SDLK_a, 103)), -1)
        << "an X11 scancode must not pass for a handheld code";
    EXPECT_EQ(platform_key_code(keysym(SDLK_RCTRL, 29)), -1);
    EXPECT_EQ(platform_key_code(keysym(SDLK_KP_ENTER, 28)), -1);
  }
}

TEST(KeyCodesTest, LinuxCodesDriveTheHandheldInputs) {
  for (int input = 0; input < 12; ++input) EXPECT_EQ(handheld_input_of_key_code(KEYS[input].code), input);
  for (int code : {-1, 0, 2, 30, 97, 104, 107, 255}) EXPECT_EQ(handheld_input_of_key_code(code), -1) << code;
}

}  // namespace

namespace {

void push_pad(const SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&event)), 0); }

SDL_Event pad_button_event(int button, bool down) {
  SDL_Event event = {};
  event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  event.jbutton.type = event.type;
  event.jbutton.button = uint8_t(button);
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return event;
}
SDL_Event hat_event(int hat, uint8_t value) {
  SDL_Event event = {};
  event.type = SDL_JOYHATMOTION;
  event.jhat.type = event.type;
  event.jhat.hat = uint8_t(hat);
  event.jhat.value = value;
  return event;
}
SDL_Event axis_event(int axis, int value) {
  SDL_Event event = {};
  event.type = SDL_JOYAXISMOTION;
  event.jaxis.type = event.type;
  event.jaxis.axis = uint8_t(axis);
  event.jaxis.value = Sint16(value);
  return event;
}

}  // namespace

// A USB gamepad drives the handheld's buttons: its first hat and first stick
// are the d-pad (past a third of the stick's travel), its buttons go through
// the changeable layout; other hats, sticks and buttons press nothing.
TEST_F(ButtonsTest, AGamepadsHatStickAndButtonsPressTheHandheldsButtons) {
  pad_buttons_reset();
  struct Case {
    const char* what;
    SDL_Event event;
    uint32_t mask;  // held after the event
  };
  const Case cases[] = {
      {"button 0 is B", pad_button_event(0, true), BUTTON_B},
      {"button 7 is START too", pad_button_event(7, true), BUTTON_B | BUTTON_START},
      {"its release", pad_button_event(0, false), BUTTON_START},
      {"a button of no input", pad_button_event(12, true), BUTTON_START},
      {"the hat up and left", hat_event(0, SDL_HAT_LEFTUP), BUTTON_START | BUTTON_UP | BUTTON_LEFT},
      {"a second hat", hat_event(1, SDL_HAT_DOWN), BUTTON_START | BUTTON_UP | BUTTON_LEFT},
      {"the hat centred", hat_event(0, SDL_HAT_CENTERED), BUTTON_START},
      {"the stick a little right", axis_event(0, 9000), BUTTON_START},
      {"the stick right", axis_event(0, 20000), BUTTON_START | BUTTON_RIGHT},
      {"the stick down", axis_event(1, 32767), BUTTON_START | BUTTON_RIGHT | BUTTON_DOWN},
      {"a second stick", axis_event(2, -32768), BUTTON_START | BUTTON_RIGHT | BUTTON_DOWN},
      {"the stick back", axis_event(0, -100), BUTTON_START | BUTTON_DOWN},
      {"START let go", pad_button_event(7, false), BUTTON_DOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    push_pad(c.event);
    EXPECT_EQ(read().mask, c.mask);
  }
  push_pad(axis_event(1, 0));
  EXPECT_EQ(read().mask, 0u);

  // The layout changed: button 12 is now X, and button 0 (B's) gives it none.
  pad_button_set(button_input(BUTTON_X), 12);
  push_pad(pad_button_event(12, true));
  ButtonState state = read();
  EXPECT_EQ(state.mask, uint32_t(BUTTON_X));
  EXPECT_EQ(state.pressed, uint32_t(BUTTON_X));
  EXPECT_EQ(state.pad_button, 12);
  push_pad(pad_button_event(12, false));
  EXPECT_EQ(read().mask, 0u);
  pad_buttons_reset();
}

// A key given to another button while it is held still lets go of the button
// its press put down.
TEST_F(ButtonsTest, AReleaseLetsGoOfWhatThePressPutDown) {
  desktop_keys_reset();
  push_key(SDLK_SPACE, 57, true);
  EXPECT_EQ(read().mask, uint32_t(BUTTON_X));
  desktop_key_set(button_input(BUTTON_B), SDLK_SPACE);  // Space is B's now, Alt X's
  push_key(SDLK_SPACE, 57, false);
  EXPECT_EQ(read().mask, 0u);
  push_key(SDLK_SPACE, 57, true);
  EXPECT_EQ(read().mask, uint32_t(BUTTON_B));
  push_key(SDLK_SPACE, 57, false);
  EXPECT_EQ(read().mask, 0u);
  desktop_keys_reset();
}

// Any desktop action can take an extra key besides its own, and the extra
// drives it as the own key does: a button's in play and in the menus, a play
// key's and a console switch's through their bits.
TEST_F(ButtonsTest, AnExtraKeyDrivesItsActionAsItsOwnKeyDoes) {
  struct Case {
    const char* what;
    int action;
    SDLKey extra;
    uint32_t ButtonState::*field;
    uint32_t bit;
  };
  const Case cases[] = {
      {"B on F7", button_input(BUTTON_B), SDLK_F7, &ButtonState::mask, BUTTON_B},
      {"START on g", button_input(BUTTON_START), SDLK_g, &ButtonState::mask, BUTTON_START},
      {"rewind on r", PLAY_ACTION + 0, SDLK_r, &ButtonState::play, 1u << 0},
      {"frame advance on the keypad's +", PLAY_ACTION + 3, SDLK_KP_PLUS, &ButtonState::play, 1u << 3},
      {"the console's Select on F9", SWITCH_ACTION + 0, SDLK_F9, &ButtonState::console, 1u << 0},
      {"the right difficulty on F10", SWITCH_ACTION + 4, SDLK_F10, &ButtonState::console, 1u << 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop_keys_reset();
    buttons_reset();
    ASSERT_TRUE(extra_key_set(c.action, c.extra));
    for (const SDLKey key : {c.extra, desktop_action_key(c.action)}) {
      push_key(key, 0, true);
      EXPECT_EQ(read().*c.field, c.bit) << "pressed by " << int(key);
      push_key(key, 0, false);
      EXPECT_EQ(read().*c.field, 0u) << "let go by " << int(key);
    }
  }
  // The menus' habits leave an extra to its button.
  desktop_keys_reset();
  buttons_reset();
  extra_key_set(button_input(BUTTON_B), SDLK_F7);
  desktop_menu_keys_set(true);
  push_key(SDLK_F7, 0, true);
  const ButtonState menu = read();
  desktop_menu_keys_set(false);
  EXPECT_EQ(menu.mask, uint32_t(BUTTON_B));
  EXPECT_EQ(menu.pressed, uint32_t(BUTTON_B));
  desktop_keys_reset();
}

// A key still does one thing: an extra that is another action's own key is
// refused, one that is another's extra moves, the action's own key clears
// it, and an own key given a key some extra had takes it from the extra.
TEST_F(ButtonsTest, AnExtraKeyKeepsEveryKeyDoingOneThing) {
  constexpr int B = 6, A = 5, UP = 0;
  desktop_keys_reset();
  EXPECT_FALSE(extra_key_set(B, SDLK_SPACE)) << "X's own key";
  EXPECT_FALSE(extra_key_set(B, SDLK_F2)) << "the console Select's own key";
  EXPECT_FALSE(extra_key_set(B, SDLK_b)) << "rewind's own key";
  EXPECT_EQ(extra_key(B), SDLK_UNKNOWN);
  EXPECT_EQ(desktop_key(4), SDLK_SPACE);

  ASSERT_TRUE(extra_key_set(A, SDLK_F7));
  ASSERT_TRUE(extra_key_set(B, SDLK_F7));
  EXPECT_EQ(extra_key(A), SDLK_UNKNOWN) << "moved from A";
  EXPECT_EQ(extra_key(B), SDLK_F7);
  EXPECT_TRUE(extra_key_set(B, SDLK_LALT)) << "B's own key";
  EXPECT_EQ(extra_key(B), SDLK_UNKNOWN) << "cleared";

  ASSERT_TRUE(extra_key_set(PLAY_ACTION + 1, SDLK_F7));
  desktop_key_set(UP, SDLK_F7);
  EXPECT_EQ(extra_key(PLAY_ACTION + 1), SDLK_UNKNOWN) << "UP took F7 from fast-forward's extra";
  push_key(SDLK_F7, 0, true);
  const ButtonState state = read();
  EXPECT_EQ(state.mask, uint32_t(BUTTON_UP));
  EXPECT_EQ(state.play, 0u);
  push_key(SDLK_F7, 0, false);
  read();

  extra_key_set(SWITCH_ACTION + 2, SDLK_F8);
  desktop_keys_reset();
  for (int action = 0; action < DESKTOP_ACTION_COUNT; ++action)
    EXPECT_EQ(extra_key(action), SDLK_UNKNOWN) << "Reset Keys clears the extras, " << action;
}
