#include "DesktopKeysMenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "KeyCodes.h"
#include "Profiles.h"
#include "Toolkit.h"

int desktop_keys_menu_item = 0;

namespace {

constexpr int SECOND_PAGE_ROWS = PLAY_KEY_ROWS + SWITCH_KEY_ROWS;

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
  bool extra = false;    // the key waited for is the row's extra
  bool second = false;   // the play keys' and switches' page
};
DesktopKeysState page;

int action_rows() { return page.second ? SECOND_PAGE_ROWS : KEYED_INPUT_COUNT; }
int entry_reset() { return action_rows(); }
int entry_back() { return action_rows() + 1; }
// The desktop action of a row (KeyCodes' numbering), or -1 for the last two.
int action_of(int entry) {
  if (entry < 0 || entry >= action_rows()) return -1;
  return page.second ? PLAY_ACTION + entry : entry;
}
bool is_button_row(int entry) { return !page.second && action_of(entry) >= 0; }
bool is_play_row(int entry) { return page.second && entry >= 0 && entry < PLAY_KEY_ROWS; }
bool is_switch_row(int entry) { return page.second && entry >= PLAY_KEY_ROWS && entry < SECOND_PAGE_ROWS; }

// The second page's labels; the console's Pause apart from play's.
const char* const PLAY_LABELS[PLAY_KEY_ROWS] = {"Rewind", "Fast fwd", "Pause", "Frame"};
const char* const SWITCH_LABELS[SWITCH_KEY_ROWS] = {"Con Sel", "Con Reset", "Con Pause", "L diff", "R diff"};
const char* row_label(int entry) {
  if (is_play_row(entry)) return PLAY_LABELS[entry];
  if (is_switch_row(entry)) return SWITCH_LABELS[entry - PLAY_KEY_ROWS];
  return handheld_button_label(entry);
}

// The handheld reads its own keys, whatever the desktop table says: there the
// page is only the pad's, without the key column, and a key takes nothing.
bool keys_apply() { return !platform_key_uses_scancode(); }

int row_y(int entry) {
  if (entry == entry_reset()) return RESET_Y;
  if (entry == entry_back()) return BACK_Y;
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
    if (page.extra)
      extra_key_set(action_of(input), state.key);  // another action's own key is refused
    else if (is_play_row(input))
      play_key_set(input, state.key);
    else
      desktop_key_set(input, state.key);
  } else if (state.pad_button >= 0) {
    if (is_button_row(input) && !page.extra) pad_button_set(input, state.pad_button);  // else the wait ends
  } else {
    return;  // a release, or the press that chose the row let go
  }
  page.waiting = false;
  page.changed = true;
}

MenuStep act(uint32_t buttons) {
  const int entry = desktop_keys_menu_item;
  if (menu_move_highlight(buttons, desktop_keys_menu_item, action_rows() + 2)) return MenuStep::Stay;
  if (keys_apply() && (buttons == BUTTON_LTRIGGER || buttons == BUTTON_RTRIGGER)) {
    page.second = !page.second;
    desktop_keys_menu_item = 0;
    return MenuStep::Stay;
  }
  if (keys_apply() && action_of(entry) >= 0 && buttons == BUTTON_X) {
    page.waiting = true;
    page.extra = true;
  }
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return MenuStep::Leave;
  if (is_button_row(entry) && buttons == BUTTON_RIGHT) step_pad_button(entry, +1);
  if (is_button_row(entry) && buttons == BUTTON_LEFT) step_pad_button(entry, -1);
  if (!(buttons & (BUTTON_A | BUTTON_B))) return MenuStep::Stay;
  if (is_button_row(entry) || (keys_apply() && action_of(entry) >= 0)) {
    page.waiting = true;
    page.extra = is_switch_row(entry);  // a switch's own key is fixed
  }
  if (entry == entry_reset()) {
    desktop_keys_reset();
    pad_buttons_reset();
    page.changed = true;
  }
  return entry == entry_back() ? MenuStep::Leave : MenuStep::Stay;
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
                !keys_apply() ? "pad button"
                : page.second ? "key"
                              : "key or pad button");
  // One key name at a time: a name may live in a buffer the next call reuses.
  std::string more = text;
  if (keys_apply()) more += std::string("  ") + menu_key_name(BUTTON_X) + ": an extra";
  ui_draw_text(HINT_X, HINT_Y, more.c_str(), colour);
  more.clear();
  if (!page.second) {
    more = menu_key_name(BUTTON_LEFT);
    more += std::string("/") + menu_key_name(BUTTON_RIGHT) + ": the pad button";
  }
  if (keys_apply())
    more += std::string(page.second ? "" : "  ") + menu_key_name(BUTTON_LTRIGGER) +
            (page.second ? ": the buttons" : ": play, console");
  ui_draw_text(HINT_X, HINT_Y + ROW_HEIGHT, more.c_str(), colour);
  if (!page.waiting) return;
  const int entry = desktop_keys_menu_item;
  if (page.extra)
    std::snprintf(text, sizeof text, "press an extra key for %s (its own: none)", row_label(entry));
  else
    std::snprintf(text, sizeof text, "press %s for %s",
                  !keys_apply()          ? "a pad button"
                  : is_button_row(entry) ? "a key or a pad button"
                                         : "a key",
                  row_label(entry));
  ui_draw_text(HINT_X, PROMPT_Y, text, ui_map_rgb(COLOUR_YELLOW));
}

}  // namespace

void desktop_keys_menu_draw() {
  ui_draw_help_background();
  const uint32_t heading = ui_map_rgb(COLOUR_GREEN);
  ui_draw_text(LABEL_X, TITLE_Y,
               !keys_apply() ? "Pad buttons"
               : page.second ? "Desktop keys: play, console"
                             : "Desktop keys",
               heading);
  if (keys_apply()) ui_draw_text(KEY_X, HEADING_Y, "key/extra", heading);
  if (!page.second) ui_draw_text(PAD_X, HEADING_Y, "pad", heading);
  for (int entry = 0; entry < action_rows(); ++entry) {
    const int action = action_of(entry);
    char label[16];
    std::snprintf(label, sizeof label, "%-8s :", row_label(entry));
    char pad[PAD_COLUMNS + 1] = "";  // the play keys and the switches have no pad button
    // The directions also come from the hat and the first stick.
    if (is_button_row(entry)) std::snprintf(pad, sizeof pad, "-");
    if (is_button_row(entry) && pad_button(entry) >= 0)
      std::snprintf(pad, sizeof pad, "button %d", pad_button(entry));
    // "Alt/Enter": the own key, then the extra; one name at a time, as a
    // name may live in a buffer the next call reuses.
    std::string key = desktop_key_name(desktop_action_key(action));
    if (extra_key(action) != SDLK_UNKNOWN) key += std::string("/") + desktop_key_name(extra_key(action));
    draw_row(entry, label, keys_apply() ? ui_fit_text(key, KEY_COLUMNS).c_str() : nullptr, pad);
  }
  draw_row(entry_reset(), "Reset Keys", nullptr, nullptr);
  draw_row(entry_back(), "Back to Menu", nullptr, nullptr);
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
  // The page the highlighted row is on stays with it for the run.
  DesktopKeysState fresh;
  fresh.second = page.second;
  page = fresh;
  return menu_open(DESKTOP_KEYS_SCREEN);
}

void desktop_keys_menu_reset_state() {
  desktop_keys_menu_item = 0;
  page = DesktopKeysState{};
}
