/*
 * Runs the front end's top-level menu as a loop: draw the list, wait for a press, filter it
 * through the repeat rule and act on it until an action asks to leave. act_on turns buttons into
 * highlight moves or a call of run_entry, which works on the highlighted entry and answers Stay or
 * Leave. The highlight and the chosen slot are globals that outlive the menu, so it reopens where
 * it was left. Sound stays paused for the whole loop.
 */
#include "MainMenu.h"

#include <cstdio>

#include "Audio.h"
#include "Buttons.h"
#include "CheatMenu.h"
#include "Editor.h"
#include "FileRequester.h"
#include "HelpViewer.h"
#include "KeyboardMenu.h"
#include "Platform.h"
#include "SafeFile.h"
#include "RepeatMemory.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "Video.h"

// Index 6 is ENTRY_LOAD_ROM; the enum is declared further down, so the number stands here and
// main_menu_reset_state has to agree with it.
int main_menu_item = 6;
int selected_slot = 0;

namespace {

// The values index ENTRIES and are what main_menu_item holds, so this order, the rows of the table
// and MAIN_MENU_ITEM_COUNT change together.
enum MenuEntry {
  ENTRY_SCREENSHOT = 0, ENTRY_VOLUME, ENTRY_LOAD_SLOT, ENTRY_SAVE_SLOT, ENTRY_DELETE_SLOT, ENTRY_HELP,
  ENTRY_LOAD_ROM, ENTRY_COMMENT, ENTRY_CHEATS, ENTRY_KEYBOARD, ENTRY_JOYSTICK, ENTRY_SETTINGS,
  ENTRY_RESET, ENTRY_BACK, ENTRY_EXIT,
};

struct EntryLayout {
  const char* label;
  int y;
};
// The null label belongs to ENTRY_COMMENT, whose text depends on comment_present; read labels
// through entry_label, not from the table.
const EntryLayout ENTRIES[MAIN_MENU_ITEM_COUNT] = {
    {"Save Screenshot :", 5}, {"Volume          :", 15}, {"Load Slot", 35},   {"Save Slot", 45},
    {"Delete Slot", 55},      {"Help", 75},                {"Load Rom", 95},    {nullptr, 115},
    {"Cheats", 125},          {"Keyboard", 135},           {"Joystick", 145},   {"Settings", 155},
    {"Reset Atari", 175},     {"Back to Atari", 185},      {"Exit", 205},
};

constexpr int LABEL_X = 10;
constexpr int VALUE_X = 120;
constexpr int SLOT_LIST_X = 100;
constexpr int SLOT_LIST_Y = 35;
constexpr int THUMBNAIL_X = 170;
constexpr int THUMBNAIL_Y = 125;
constexpr int MESSAGE_X = 90;
constexpr int MESSAGE_Y = 110;
constexpr UiColour COLOUR_SELECTED_SLOT = {255, 0, 128};

RepeatMemory repeat;  // cleared after a submenu

enum class Outcome { Stay, Leave };

const char* entry_label(int entry) {
  if (entry == ENTRY_COMMENT) return comment_present ? "View comment" : "New comment";
  return ENTRIES[entry].label;
}

uint32_t entry_colour(int entry) {
  if (entry == main_menu_item) return ui_map_rgb(COLOUR_SELECTED);
  if (entry == ENTRY_HELP) return ui_map_rgb(COLOUR_GREEN);
  if (entry == ENTRY_EXIT) return ui_map_rgb(COLOUR_RED);
  return ui_map_rgb(COLOUR_ITEM);
}

void draw_value(int entry, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  ui_pad_text(text, 4);
  ui_draw_text(VALUE_X, ENTRIES[entry].y, text, entry_colour(entry));
}

// Slot k sits at y = 35 + 10 * k, so slot 2 is at 55. Only the selected slot's picture is drawn,
// with the default thumbnail in its place when it has none.
void draw_slot_list() {
  for (int k = 0; k < SLOT_COUNT; ++k) {
    char text[40];
    std::snprintf(text, sizeof text, "%s", save_slots[k].used ? "- used" : "- empty");
    ui_pad_text(text, 32);
    UiColour colour = k == selected_slot ? COLOUR_SELECTED_SLOT : COLOUR_ITEM;
    ui_draw_text(SLOT_LIST_X, SLOT_LIST_Y + 10 * k, text, ui_map_rgb(colour));
  }
  const SaveSlot& slot = save_slots[selected_slot];
  SDL_Surface* picture = slot.thumbnail_present ? slot.thumbnail : ui_default_thumbnail();
  if (picture) ui_blit_image(THUMBNAIL_X, THUMBNAIL_Y, picture);
}

void show_message(const char* text, UiColour colour) {
  main_menu_draw();
  ui_show_message(MESSAGE_X, MESSAGE_Y, text, ui_map_rgb(colour));
}

// The remainder of a negative number is negative in C++, hence the added count: UP from entry 0
// gives (-1 % 15 + 15) % 15 = 14, the last entry. count must be above zero.
int wrap(int value, int count) { return (value % count + count) % count; }

void reset_from_menu() {
  main_menu_draw();
  ui_draw_text(MESSAGE_X, MESSAGE_Y, "Reset Atari !", ui_map_rgb(COLOUR_RED));
  ui_flip();
  reset_machine();
  ticks_sleep_ms(1000);
}

Outcome load_selected_slot() {
  if (!save_slots[selected_slot].used) {
    show_message("Slot is empty !", COLOUR_YELLOW);
    return Outcome::Stay;
  }
  if (load_slot(selected_slot) == 0) {
    show_message("File loaded !", COLOUR_YELLOW);
    return Outcome::Leave;
  }
  show_message("Can't load file !", COLOUR_RED);
  return Outcome::Stay;
}

void save_selected_slot() {
  if (save_slot(selected_slot) == 0)
    show_message("File saved !", COLOUR_YELLOW);
  else
    show_message("Can't save file !", COLOUR_RED);
}

void delete_selected_slot() {
  if (!save_slots[selected_slot].used)
    show_message("Slot is empty !", COLOUR_YELLOW);
  else if (delete_slot(selected_slot) == 0)
    show_message("File deleted !", COLOUR_YELLOW);
  else
    show_message("Can't delete file !", COLOUR_RED);
}

// Each submenu runs its own loop; the next press here is accepted at once.
void open_submenu(int entry) {
  switch (entry) {
    case ENTRY_HELP: help_viewer(); break;
    case ENTRY_CHEATS: cheat_menu(); break;
    case ENTRY_KEYBOARD: keyboard_menu(); break;
    case ENTRY_JOYSTICK: joystick_menu(); break;
    case ENTRY_SETTINGS: settings_menu(); break;
    default: break;
  }
  repeat.valid = false;
}

// The requester's 1 means loaded and -1 failed; any other result goes back to the menu without a
// message.
Outcome load_rom() {
  int result = file_requester(FILE_KIND_CARTRIDGE);
  repeat.valid = false;
  if (result == 1) {
    show_message("File loaded !", COLOUR_YELLOW);
    return Outcome::Leave;
  }
  if (result == -1) show_message("Can't load file !", COLOUR_RED);
  return Outcome::Stay;
}

// step is -1 for LEFT, +1 for RIGHT and 0 for A or B. Only the volume and slot entries look at it,
// so on the others LEFT and RIGHT trigger the entry just as A and B do.
Outcome run_entry(int step) {
  switch (main_menu_item) {
    case ENTRY_SCREENSHOT:
      screenshot_countdown = 10;
      return Outcome::Leave;
    case ENTRY_VOLUME:
      if (step < 0) volume_down();
      if (step > 0) volume_up();
      // Forgetting the last press lets the next reading change the volume again without the 150 ms
      // wait.
      repeat.valid = false;
      return Outcome::Stay;
    case ENTRY_LOAD_SLOT:
    case ENTRY_SAVE_SLOT:
    case ENTRY_DELETE_SLOT:
      // Sideways steps only pick the slot, and LEFT from slot 0 wraps to the last one. The action
      // itself needs A or B.
      if (step != 0) {
        selected_slot = wrap(selected_slot + step, SLOT_COUNT);
        return Outcome::Stay;
      }
      if (main_menu_item == ENTRY_LOAD_SLOT) return load_selected_slot();
      if (main_menu_item == ENTRY_SAVE_SLOT)
        save_selected_slot();
      else
        delete_selected_slot();
      return Outcome::Stay;
    case ENTRY_LOAD_ROM:
      return load_rom();
    case ENTRY_COMMENT:
      edit_comment();
      repeat.valid = false;
      return Outcome::Stay;
    case ENTRY_RESET:
      reset_from_menu();
      return Outcome::Leave;
    case ENTRY_BACK:
      return Outcome::Leave;
    case ENTRY_EXIT:
      main_menu_confirm_exit();
      return Outcome::Stay;
    default:
      open_submenu(main_menu_item);
      return Outcome::Stay;
  }
}

// First matching rule of the menu's buttons.
Outcome act_on(uint32_t buttons) {
  // The triggers, UP and DOWN are tested as bits and count even with other buttons held, while
  // LEFT, RIGHT, A and B must be pressed alone: LEFT with UP moves the highlight up.
  if (buttons & BUTTON_LTRIGGER) {
    open_submenu(ENTRY_SETTINGS);
    return Outcome::Stay;
  }
  if (buttons & BUTTON_RTRIGGER) {
    reset_from_menu();
    return Outcome::Leave;
  }
  if (buttons == BUTTON_LEFT) return run_entry(-1);
  if (buttons == BUTTON_RIGHT) return run_entry(+1);
  if (buttons == BUTTON_B || buttons == BUTTON_A) return run_entry(0);
  if (buttons & BUTTON_UP) {
    main_menu_item = wrap(main_menu_item - 1, MAIN_MENU_ITEM_COUNT);
    return Outcome::Stay;
  }
  if (buttons & BUTTON_DOWN) {
    main_menu_item = wrap(main_menu_item + 1, MAIN_MENU_ITEM_COUNT);
    return Outcome::Stay;
  }
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return Outcome::Leave;
  return Outcome::Stay;
}

void clear_both_buffers() {
  for (int i = 0; i < 2; ++i) {
    ui_fill_screen(ui_map_rgb(COLOUR_BLACK));
    ui_flip();
  }
}

}  // namespace

void main_menu_draw() {
  ui_draw_menu_background();
  for (int entry = 0; entry < MAIN_MENU_ITEM_COUNT; ++entry)
    ui_draw_text(LABEL_X, ENTRIES[entry].y, entry_label(entry), entry_colour(entry));
  draw_value(ENTRY_SCREENSHOT, settings.screenshot_number);
  draw_value(ENTRY_VOLUME, volume_get());
  draw_slot_list();
  ui_draw_game_title();
}

int main_menu() {
  audio_pause();
  buttons_wait_release();
  repeat = RepeatMemory{};
  for (;;) {
    main_menu_draw();
    ui_flip();
    ButtonState state;
    buttons_wait_press(state);
    uint32_t buttons = state.mask & 0xFFFF;
    if (!repeat.accept(buttons, state.time)) continue;
    if (act_on(buttons) == Outcome::Leave) break;
  }
  buttons_wait_release();
  clear_both_buffers();
  ui_fill_capture(ui_map_rgb(COLOUR_BLACK));
  audio_resume();
  return 1;
}

int main_menu_confirm_exit() {
  main_menu_draw();
  ui_draw_text(MESSAGE_X, MESSAGE_Y, "press B to confirm !", ui_map_rgb(COLOUR_RED));
  ui_flip();
  // Without this wait the B press that chose Exit could confirm it at once. A press without B
  // cancels and returns 0.
  buttons_wait_release();
  ButtonState state;
  buttons_wait_press(state);
  if (state.mask & BUTTON_B) {
    clear_both_buffers();
    app_exit(0);
  }
  buttons_wait_release();
  return 0;
}

void edit_comment() {
  std::string path;
  // The comment is a text file named after the game; if its path can't be formed, the editor isn't
  // opened.
  if (!format_path(path, "%s/txt/%s.txt", settings.home_folder.c_str(), game_name.c_str())) return;
  editor_run(path.c_str());
}

void main_menu_reset_state() {
  main_menu_item = ENTRY_LOAD_ROM;
  selected_slot = 0;
  repeat = RepeatMemory{};
}
