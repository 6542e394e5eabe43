#include "DesktopKeysMenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "KeyCodes.h"
#include "Profiles.h"
#include "Toolkit.h"

int desktop_keys_menu_item = 0;

namespace {

constexpr int ENTRY_RESET = KEYED_INPUT_COUNT;
constexpr int ENTRY_BACK = KEYED_INPUT_COUNT + 1;

constexpr int TITLE_Y = 5;
constexpr int HEADING_Y = 15;
constexpr int FIRST_ROW_Y = 25;
constexpr int ROW_HEIGHT = 10;
constexpr int RESET_Y = 155;
constexpr int BACK_Y = 165;
constexpr int LABEL_X = 10;
constexpr int KEY_X = 80;
constexpr int PAD_X = 190;
constexpr int HINT_X = 10;
constexpr int HINT_Y = 190;
constexpr int PROMPT_Y = 210;
constexpr int MESSAGE_X = 180;
constexpr int MESSAGE_Y = 80;
constexpr int KEY_COLUMNS = 16;
constexpr int PAD_COLUMNS = 10;

struct DesktopKeysState {
  bool waiting = false;  // the next key or pad button pressed goes to the highlighted row
  bool changed = false;  // written to the file when the page is left
};
DesktopKeysState page;

bool is_button_row(int entry) { return entry >= 0 && entry < KEYED_INPUT_COUNT; }

// The handheld reads its own keys, whatever the desktop table says: there the
// page is only the pad's, without the key column, and a key takes nothing.
bool keys_apply() { return !platform_key_uses_scancode(); }

int row_y(int entry) {
  if (entry == ENTRY_RESET) return RESET_Y;
  if (entry == ENTRY_BACK) return BACK_Y;
  return FIRST_ROW_Y + ROW_HEIGHT * entry;
}

// A pad button one step on, through "none" (-1) and round.
void step_pad_button(int input, int step) {
  const int next = menu_wrap(pad_button(input) + 1 + step, PAD_BUTTON_COUNT + 1) - 1;
  pad_button_set(input, next);
  page.changed = true;
}

// The key or pad button the reading put down, for the highlighted row.
void take_new_key(const ButtonState& state) {
  const int input = desktop_keys_menu_item;
  if (state.key != 0 && !keys_apply()) {
    page.waiting = false;  // a player without a pad is not held waiting: a key gives the wait up
    return;
  }
  if (state.key != 0) {
    desktop_key_set(input, state.key);
  } else if (state.pad_button >= 0) {
    pad_button_set(input, state.pad_button);
  } else {
    return;  // a release, or the press that chose the row let go
  }
  page.waiting = false;
  page.changed = true;
}

MenuStep act(uint32_t buttons) {
  const int entry = desktop_keys_menu_item;
  if (menu_move_highlight(buttons, desktop_keys_menu_item, DESKTOP_KEYS_MENU_ITEM_COUNT))
    return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return MenuStep::Leave;
  if (is_button_row(entry) && buttons == BUTTON_RIGHT) step_pad_button(entry, +1);
  if (is_button_row(entry) && buttons == BUTTON_LEFT) step_pad_button(entry, -1);
  if (!(buttons & (BUTTON_A | BUTTON_B))) return MenuStep::Stay;
  if (is_button_row(entry)) page.waiting = true;
  if (entry == ENTRY_RESET) {
    desktop_keys_reset();
    pad_buttons_reset();
    page.changed = true;
  }
  return entry == ENTRY_BACK ? MenuStep::Leave : MenuStep::Stay;
}

void draw_row(int entry, const char* label, const char* key, const char* pad) {
  const uint32_t colour = ui_map_rgb(entry == desktop_keys_menu_item ? COLOUR_SELECTED : COLOUR_ITEM);
  ui_draw_text(LABEL_X, row_y(entry), label, colour);
  if (!pad) return;
  char text[KEY_COLUMNS + 1];
  if (key) {
    std::snprintf(text, sizeof text, "%s", key);
    ui_pad_text(text, KEY_COLUMNS);
    ui_draw_text(KEY_X, row_y(entry), text, colour);
  }
  std::snprintf(text, sizeof text, "%s", pad);
  ui_pad_text(text, PAD_COLUMNS);
  ui_draw_text(PAD_X, row_y(entry), text, colour);
}

// The play keys, apart from the buttons: they drive no handheld button, so
// the key maps do not reach them.
constexpr int PLAY_KEYS_Y = 177;
void draw_play_keys() {
  if (!keys_apply()) return;  // the handheld's are combinations on the L layer
  const char* const words[PLAY_KEY_ROWS] = {"Rewind", "Fast", "Pause", "Frame"};
  char text[80] = "";
  for (int index = 0; index < PLAY_KEY_ROWS; ++index) {
    const size_t used = std::strlen(text);
    // One name at a time: a key's name may live in one buffer the next call reuses.
    std::snprintf(text + used, sizeof text - used, "%s%s %s", index ? "  " : "", words[index],
                  desktop_key_name(play_key(index)));
  }
  // The screenshot key is fixed, as the full-screen key F11 is.
  std::strncat(text, "  Screenshot F12", sizeof text - std::strlen(text) - 1);
  ui_draw_text(LABEL_X, PLAY_KEYS_Y, text, ui_map_rgb(COLOUR_ITEM));
}

// The console's switches have keys of their own on the desktop, as fixed as
// the switches on the console's front.
constexpr int SWITCH_KEYS_Y = 225;
void draw_switch_keys() {
  if (!keys_apply()) return;  // the handheld's are the key maps' entries
  // "Console: Select F2 Reset F3 Pause F4 Diff F5/F6": one key name at a
  // time, since a name may live in a buffer the next call reuses.
  std::string text = "Console:";
  for (int index = 0; index < 3; ++index)
    text += std::string(" ") + switch_key_name(index) + " " + desktop_key_name(switch_key(index));
  text += std::string(" Diff ") + desktop_key_name(switch_key(3));
  text += std::string("/") + desktop_key_name(switch_key(4));
  ui_draw_text(LABEL_X, SWITCH_KEYS_Y, ui_fit_text(text, (SCREEN_WIDTH - LABEL_X) / 6).c_str(),
               ui_map_rgb(COLOUR_ITEM));
}

void draw_hints() {
  char text[64];
  const uint32_t colour = ui_map_rgb(COLOUR_GREEN);
  std::snprintf(text, sizeof text, "%s: a new %s", menu_key_name(BUTTON_B),
                keys_apply() ? "key or pad button" : "pad button");
  ui_draw_text(HINT_X, HINT_Y, text, colour);
  std::snprintf(text, sizeof text, "%s/%s: the pad button", menu_key_name(BUTTON_LEFT),
                menu_key_name(BUTTON_RIGHT));
  ui_draw_text(HINT_X, HINT_Y + ROW_HEIGHT, text, colour);
  if (!page.waiting) return;
  std::snprintf(text, sizeof text, "press %s for %s", keys_apply() ? "a key or a pad button" : "a pad button",
                handheld_button_label(desktop_keys_menu_item));
  ui_draw_text(HINT_X, PROMPT_Y, text, ui_map_rgb(COLOUR_YELLOW));
}

}  // namespace

void desktop_keys_menu_draw() {
  ui_draw_help_background();
  const uint32_t heading = ui_map_rgb(COLOUR_GREEN);
  ui_draw_text(LABEL_X, TITLE_Y, keys_apply() ? "Desktop keys" : "Pad buttons", heading);
  if (keys_apply()) ui_draw_text(KEY_X, HEADING_Y, "key", heading);
  ui_draw_text(PAD_X, HEADING_Y, "pad", heading);
  for (int input = 0; input < KEYED_INPUT_COUNT; ++input) {
    char label[16];
    std::snprintf(label, sizeof label, "%-8s :", handheld_button_label(input));
    char pad[PAD_COLUMNS + 1] = "-";  // the directions also come from the hat and the first stick
    if (pad_button(input) >= 0) std::snprintf(pad, sizeof pad, "button %d", pad_button(input));
    draw_row(input, label, keys_apply() ? desktop_key_name(desktop_key(input)) : nullptr, pad);
  }
  draw_row(ENTRY_RESET, "Reset Keys", nullptr, nullptr);
  draw_row(ENTRY_BACK, "Back to Menu", nullptr, nullptr);
  draw_play_keys();
  draw_switch_keys();
  draw_hints();
}

MenuStep desktop_keys_menu_step(const ButtonState& state) {
  if (!page.waiting) return act(state.mask);
  take_new_key(state);
  return MenuStep::Stay;
}

namespace {
void desktop_keys_menu_leave() {
  page.waiting = false;
  if (page.changed && !save_desktop_keys())
    menu_show_message(desktop_keys_menu_draw, MESSAGE_X, MESSAGE_Y, "Can't save file !", COLOUR_RED);
  menu_await_release();
}
const MenuScreen DESKTOP_KEYS_SCREEN = {MenuReading::Changes, desktop_keys_menu_draw, desktop_keys_menu_step,
                                        desktop_keys_menu_leave};
}  // namespace

bool desktop_keys_menu_open() {
  menu_await_release();
  page = DesktopKeysState{};
  return menu_open(DESKTOP_KEYS_SCREEN);
}

void desktop_keys_menu_reset_state() {
  desktop_keys_menu_item = 0;
  page = DesktopKeysState{};
}
