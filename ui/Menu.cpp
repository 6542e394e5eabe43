#include "Menu.h"

#include <cstdio>

#include "KeyCodes.h"
#include "Ticks.h"

namespace {

constexpr uint32_t REPEAT_US = 150000;
constexpr uint32_t IDLE_REDRAW_US = 150000;
constexpr uint32_t SLOW_PASS_US = 300000;   // a combination held this long without a repeat...
constexpr uint32_t FAST_REPEAT_US = 10000;  // ...repeats this fast from then on
constexpr uint32_t POLL_SLEEP_MS = 10;
// With nothing held a screen only waits for the next press; the key events
// queue up meanwhile, so a longer sleep loses none and keeps an idle screen
// near zero load.
constexpr uint32_t IDLE_POLL_SLEEP_MS = 50;
constexpr uint32_t MESSAGE_MS = 1000;

// The repeat memory of one running screen.
struct Reader {
  bool valid = false;    // a combination was accepted and is remembered
  uint32_t buttons = 0;  // the last accepted combination
  uint32_t time = 0;     // when it was accepted, in microseconds
  bool fast = false;
};

// One open screen and its repeat memory.
struct OpenScreen {
  const MenuScreen* screen = nullptr;
  Reader reader;
  bool leaving = false;  // left while opening another: closes when that one does
};

struct MenuStack {
  OpenScreen screens[MENU_STACK_DEPTH];
  int depth = 0;
};
MenuStack menus;

OpenScreen* top_screen() { return menus.depth > 0 ? &menus.screens[menus.depth - 1] : nullptr; }

void remember(Reader& reader, const ButtonState& state) {
  reader.valid = true;
  reader.buttons = state.mask;
  reader.time = state.time;
  reader.fast = false;
}

bool read_press(Reader& reader, ButtonState& state) {
  buttons_wait_press(state);
  if (quit_requested()) return false;
  // A key that went down again counts however soon: only a hold waits to repeat.
  const bool fresh = state.pressed != 0 || state.typed != 0;
  if (!fresh && reader.valid && state.mask == reader.buttons && state.time - reader.time <= REPEAT_US) {
    ticks_sleep_ms(POLL_SLEEP_MS);  // a held button is not read in a busy loop
    return false;
  }
  remember(reader, state);
  return true;
}

// False when it is time to redraw without a reading (Typing only) or to quit.
bool read_change(Reader& reader, ButtonState& state, bool typing) {
  buttons_read(state);
  const uint32_t since = state.time;
  for (;;) {
    if (quit_requested()) return false;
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
    } else if (typing && state.time - since >= IDLE_REDRAW_US) {
      return false;
    }
    ticks_sleep_ms(state.mask == 0 && !typing ? IDLE_POLL_SLEEP_MS : POLL_SLEEP_MS);
    buttons_read(state);
  }
}

bool next_reading(MenuReading reading, Reader& reader, ButtonState& state) {
  if (reading == MenuReading::Presses) return read_press(reader, state);
  return read_change(reader, state, reading == MenuReading::Typing);
}

}  // namespace

bool menu_open(const MenuScreen& screen) {
  if (menus.depth >= MENU_STACK_DEPTH) {
    std::fprintf(stderr, "korvaxeon: too many screens open\n");
    return false;
  }
  menus.screens[menus.depth++] = OpenScreen{&screen, Reader{}, false};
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
  OpenScreen* top = top_screen();
  if (!top) return;
  const int index = menus.depth - 1;
  const MenuScreen& screen = *top->screen;
  screen.draw();
  ui_flip();
  ButtonState state;
  if (!next_reading(screen.reading, top->reader, state)) return;
  const int depth = menus.depth;
  const MenuStep step = screen.step(state);
  if (step != MenuStep::Leave) return;
  // A step that opened a screen and leaves hands over to it: this screen
  // closes once that one has.
  if (menus.depth > depth)
    menus.screens[index].leaving = true;
  else if (index == menus.depth - 1)
    menu_close_top();
}

void menu_close_above(int depth) {
  while (menus.depth > depth && menus.depth > 0) menu_close_top();
}

void menu_run_opened() {
  const int base = menus.depth - 1;
  while (menus.depth > base) {
    if (quit_requested()) {
      menu_close_above(base);
      break;
    }
    menu_step_top();
  }
}

void menu_forget_repeat() {
  if (OpenScreen* top = top_screen()) top->reader = Reader{};
}

void menu_wait_release() {
  buttons_wait_release();
  menu_forget_repeat();
}

const char* menu_key_name(uint32_t button) { return button_key_name(button_input(button)); }

const char* menu_confirm_prompt() {
  static char text[48];
  std::snprintf(text, sizeof text, "press %s to confirm !", menu_key_name(BUTTON_B));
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
  ticks_sleep_ms(MESSAGE_MS);
}

void menu_show_while(void (*draw)(), int x, int y, const char* text, UiColour colour, void (*change)()) {
  draw();
  ui_draw_text(x, y, text, ui_map_rgb(colour));
  ui_flip();
  change();
  ticks_sleep_ms(MESSAGE_MS);
}
