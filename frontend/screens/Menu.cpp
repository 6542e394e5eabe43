#include "Menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "KeyCodes.h"
#include "Ticks.h"

namespace {

constexpr uint32_t REPEAT_US = 150000;
constexpr uint32_t IDLE_REDRAW_US = 150000;
constexpr uint32_t SLOW_PASS_US = 300000;   // a combination held this long without a repeat...
constexpr uint32_t FAST_REPEAT_US = 10000;  // ...repeats this fast from then on
constexpr uint32_t POLL_SLEEP_MS = 10;
// A screen that waits for a press reads again this long after a reading that
// found none down.
constexpr uint32_t PRESS_POLL_SLEEP_MS = 100;
// With nothing held a screen only waits for the next press; the key events
// queue up meanwhile, so a longer sleep loses none and keeps an idle screen
// near zero load.
constexpr uint32_t IDLE_POLL_SLEEP_MS = 50;
constexpr uint32_t MESSAGE_MS = 1000;
// The buttons a wait for a release watches: the handheld's own, not the
// joystick's fire, which a port's device may hold.
constexpr uint32_t RELEASE_BITS = 0xFFFF;

// The repeat memory of one running screen.
struct Reader {
  bool valid = false;    // a combination was accepted and is remembered
  uint32_t buttons = 0;  // the last accepted combination
  uint32_t time = 0;     // when it was accepted, in microseconds
  bool fast = false;
  bool waiting = false;  // a wait for the next change has begun since the last drawing...
  uint32_t since = 0;    // ...at this time (a typing screen redraws when it has lasted)
};

// One open screen and its repeat memory.
struct OpenScreen {
  const MenuScreen* screen = nullptr;
  Reader reader;
  bool leaving = false;  // left while opening another: closes when that one does
};

// A message up over the drawing it was shown with, for its time on the clock.
struct Message : MenuMessage {
  bool up = false;
};

struct MenuStack {
  OpenScreen screens[MENU_STACK_DEPTH];
  int depth = 0;
  bool redraw = true;            // the top screen is drawn before its next reading
  bool release_pending = false;  // the next readings only wait for the buttons to be let go
  Message message;
  bool close_pending = false;    // the top screen left: it closes once the message has had its time
  bool quit_asked = false;       // a step asked the program to end; the application takes it
  char confirm_prompt[48] = {};  // menu_confirm_prompt's words, with the confirming key's name
};
MenuStack menus;

OpenScreen* top_screen() { return menus.depth > 0 ? &menus.screens[menus.depth - 1] : nullptr; }

void remember(Reader& reader, const ButtonState& state) {
  reader.valid = true;
  reader.buttons = state.mask;
  reader.time = state.time;
  reader.fast = false;
}

// One reading for a screen that waits for presses: true when it counts.
bool read_press(Reader& reader, ButtonState& state) {
  const bool down = buttons_read(state);
  if (quit_requested()) return false;
  if (!down && !state.typed) {
    ticks_sleep_ms(PRESS_POLL_SLEEP_MS);
    return false;
  }
  // A key that went down again counts however soon: only a hold waits to repeat.
  const bool fresh = state.pressed != 0 || state.typed != 0;
  if (!fresh && reader.valid && state.mask == reader.buttons && state.time - reader.time <= REPEAT_US) {
    ticks_sleep_ms(POLL_SLEEP_MS);  // a held button is not read in a busy loop
    return false;
  }
  remember(reader, state);
  return true;
}

// One reading for a screen that takes every change: true when it counts. A
// typing screen that has waited long enough is redrawn without a reading.
bool read_change(Reader& reader, ButtonState& state, bool typing) {
  buttons_read(state);
  if (quit_requested()) return false;
  if (!reader.waiting) {
    reader.waiting = true;
    reader.since = state.time;
  }
  const uint32_t previous = reader.valid ? reader.buttons : 0;
  if (state.mask != previous || state.pressed || state.typed || state.key || state.pad_button >= 0) {
    remember(reader, state);
    return true;
  }
  const uint32_t elapsed = state.time - reader.time;
  if (state.mask != 0) {
    if (typing && elapsed > SLOW_PASS_US) reader.fast = true;
    const uint32_t delay = reader.fast ? FAST_REPEAT_US : REPEAT_US;
    if (typing ? elapsed >= delay : elapsed > delay) {
      reader.time = state.time;
      return true;
    }
  } else if (typing && state.time - reader.since >= IDLE_REDRAW_US) {
    menus.redraw = true;
    return false;
  }
  ticks_sleep_ms(state.mask == 0 && !typing ? IDLE_POLL_SLEEP_MS : POLL_SLEEP_MS);
  return false;
}

bool next_reading(MenuReading reading, Reader& reader, ButtonState& state) {
  if (reading == MenuReading::Presses) return read_press(reader, state);
  return read_change(reader, state, reading == MenuReading::Typing);
}

// One pass while a message is up: the clock runs it out. No reading is
// taken, so what the player presses meanwhile is the next one.
void message_pass() {
  Message& message = menus.message;
  const uint32_t shown = ticks_now_ms() - message.shown_ms;
  if (shown >= MESSAGE_MS) {
    message = Message{};
    menus.redraw = true;
    if (menus.close_pending) {
      menus.close_pending = false;
      menu_close_top();
    }
    return;
  }
  ticks_sleep_ms(std::min(MESSAGE_MS - shown, IDLE_POLL_SLEEP_MS));
}

// One reading while a release is awaited: once the buttons are up, the top
// screen's next reading counts at once.
void release_pass() {
  ButtonState state;
  buttons_read(state);
  if (!(state.mask & RELEASE_BITS)) {
    menus.release_pending = false;
    if (OpenScreen* top = top_screen()) top->reader = Reader{};
    return;
  }
  if (!state.event) ticks_sleep_ms(POLL_SLEEP_MS);  // a held button is not watched in a busy loop
}

}  // namespace

bool menu_open(const MenuScreen& screen) {
  if (menus.depth >= MENU_STACK_DEPTH) {
    std::fprintf(stderr, "korvaxeon: too many screens open\n");
    return false;
  }
  menus.screens[menus.depth++] = OpenScreen{&screen, Reader{}, false};
  menus.redraw = true;
  return true;
}

int menu_depth() { return menus.depth; }

const MenuScreen* menu_top() {
  const OpenScreen* top = top_screen();
  return top ? top->screen : nullptr;
}

void menu_close_top() {
  if (menus.depth == 0) return;
  const MenuScreen* closed = menus.screens[--menus.depth].screen;
  menus.redraw = true;
  menus.close_pending = false;
  if (closed->leave) closed->leave();
  // The screen below goes on with the buttons the closed one took: its next
  // reading counts at once, and it may take the closed one's result and leave.
  OpenScreen* below = top_screen();
  if (!below) return;
  if (below->leaving) {
    menu_close_top();
    return;
  }
  below->reader = Reader{};
  // A quitting program only closes: nothing is taken up or opened any more.
  if (quit_requested()) return;
  if (below->screen->resume && below->screen->resume() == MenuStep::Leave) menu_close_top();
}

void menu_step_top() {
  if (quit_requested()) return;
  if (menus.message.up) {
    message_pass();
    return;
  }
  if (menus.release_pending) {
    release_pass();
    return;
  }
  OpenScreen* top = top_screen();
  if (!top) return;
  const int index = menus.depth - 1;
  const MenuScreen& screen = *top->screen;
  if (menus.redraw) {
    screen.draw();
    ui_flip();
    menus.redraw = false;
    top->reader.waiting = false;
  }
  ButtonState state;
  if (!next_reading(screen.reading, top->reader, state)) return;
  const int depth = menus.depth;
  const MenuStep step = screen.step(state);
  menus.redraw = true;
  if (step == MenuStep::Quit) menus.quit_asked = true;
  if (step != MenuStep::Leave) return;
  // A step that opened a screen and leaves hands over to it: this screen
  // closes once that one has.
  if (menus.depth > depth)
    menus.screens[index].leaving = true;
  else if (index == menus.depth - 1)
    menu_leave_top();
}

void menu_leave_top() {
  // What the screen put up last stays over its own drawing for its second:
  // the screen under it, or play, comes after.
  if (menus.message.up && menus.depth > 0)
    menus.close_pending = true;
  else
    menu_close_top();
}

bool menu_take_quit() {
  const bool asked = menus.quit_asked;
  menus.quit_asked = false;
  return asked;
}

bool menu_busy() { return menus.message.up || menus.release_pending; }

void menu_await_release() { menus.release_pending = true; }

const MenuMessage* menu_message() { return menus.message.up ? &menus.message : nullptr; }

void menu_close_above(int depth) {
  while (menus.depth > depth && menus.depth > 0) menu_close_top();
}

void menu_forget_repeat() {
  if (OpenScreen* top = top_screen()) top->reader = Reader{};
}

const char* menu_key_name(uint32_t button) { return button_key_name(button_input(button)); }

const char* menu_confirm_prompt() {
  char* text = menus.confirm_prompt;
  std::snprintf(text, sizeof menus.confirm_prompt, "press %s to confirm !", menu_key_name(BUTTON_B));
  return text;
}

int menu_wrap(int value, int count) { return (value % count + count) % count; }

bool menu_move_highlight(uint32_t buttons, int& item, int count) {
  if (buttons & BUTTON_UP) {
    item = menu_wrap(item - 1, count);
    return true;
  }
  if (buttons & BUTTON_DOWN) {
    item = menu_wrap(item + 1, count);
    return true;
  }
  return false;
}

MenuStep menu_leave_applying(uint32_t buttons, bool& discard) {
  discard = (buttons & BUTTON_Y) != 0;
  return MenuStep::Leave;
}

void menu_show_message(void (*draw)(), int x, int y, const char* text, UiColour colour) {
  draw();
  ui_draw_text(x, y, text, ui_map_rgb(colour));
  ui_flip();
  Message& message = menus.message;
  message = Message{};
  message.up = true;
  message.x = x;
  message.y = y;
  message.text = text;
  message.colour = colour;
  message.shown_ms = ticks_now_ms();
}

void menu_show_while(void (*draw)(), int x, int y, const char* text, UiColour colour, void (*change)()) {
  menu_show_message(draw, x, y, text, colour);  // drawn as things were: the text is up while change runs
  change();
}

void menu_reset() { menus = MenuStack{}; }
