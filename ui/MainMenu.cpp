#include "MainMenu.h"

#include <cstdio>

#include "Buttons.h"
#include "CheatMenu.h"
#include "Controllers.h"
#include "Editor.h"
#include "FileRequester.h"
#include "HelpViewer.h"
#include "JoystickMenu.h"
#include "KeyboardMenu.h"
#include "Platform.h"
#include "Recording.h"
#include "SafeFile.h"
#include "Menu.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Paths.h"


namespace {

// clang-format off
enum MenuEntry {
  ENTRY_SCREENSHOT = 0, ENTRY_VOLUME, ENTRY_LOAD_SLOT, ENTRY_SAVE_SLOT, ENTRY_DELETE_SLOT, ENTRY_HELP,
  ENTRY_LOAD_ROM, ENTRY_COMMENT, ENTRY_CHEATS, ENTRY_KEYBOARD, ENTRY_JOYSTICK, ENTRY_SETTINGS,
  ENTRY_RECORD, ENTRY_RESET, ENTRY_BACK, ENTRY_EXIT,
};
// clang-format on

}  // namespace

int main_menu_item = ENTRY_LOAD_ROM;

namespace {

struct EntryLayout {
  const char* label;
  int y;
};
// clang-format off
const EntryLayout ENTRIES[MAIN_MENU_ITEM_COUNT] = {
    {"Save Screenshot :", 5}, {"Volume          :", 15}, {"Load Slot", 35},   {"Save Slot", 45},
    {"Delete Slot", 55},      {"Help", 75},                {"Load Rom", 95},    {nullptr, 115},
    {"Cheats", 125},          {"Keyboard", 135},           {"Joystick", 145},   {"Settings", 155},
    {nullptr, 165},           {"Reset Atari", 175},        {"Back to Atari", 185}, {"Exit", 205},
};
// clang-format on

constexpr int LABEL_X = 10;
constexpr int VALUE_X = 120;
constexpr int SLOT_LIST_X = 100;
constexpr int SLOT_LIST_Y = 35;
constexpr int THUMBNAIL_X = 170;
constexpr int THUMBNAIL_Y = 125;
constexpr int MESSAGE_X = 90;
constexpr int MESSAGE_Y = 110;
// The ports' devices, one line each, under the title.
constexpr int DEVICES_X = 170;
constexpr int DEVICES_Y = 45;
constexpr int DEVICES_LINE = 10;
constexpr UiColour COLOUR_SELECTED_SLOT = {255, 0, 128};
// The notice fills the free space between the title and the slot picture,
// clear of the entries and of the button hints at the foot.
constexpr int NOTICE_X = 162;
constexpr int NOTICE_Y = 40;
constexpr int NOTICE_COLUMNS = 26;
constexpr int NOTICE_LINES = 7;

struct MainMenuState {
  std::string picked_game;  // the cartridge the player picked, for the application to load
  std::string notice;       // why a load failed, shown until the next press
};
MainMenuState menu;

const char* entry_label(int entry) {
  if (entry == ENTRY_COMMENT) return comment_present ? "View comment" : "New comment";
  if (entry == ENTRY_RECORD) return recording_active() ? "Stop recording" : "Record input";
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
  menu_show_message(main_menu_draw, MESSAGE_X, MESSAGE_Y, text, colour);
}

// Starting restarts the game (a replay starts from power-on) and goes back to
// it; stopping keeps the menu open.
MenuStep record_or_stop() {
  if (recording_active()) {
    if (recording_stop())
      show_message("Input saved !", COLOUR_YELLOW);
    else
      show_message("Can't save input !", COLOUR_RED);
    return MenuStep::Stay;
  }
  if (!recording_start()) {
    show_message("Can't record input !", COLOUR_RED);
    return MenuStep::Stay;
  }
  show_message("Recording input !", COLOUR_YELLOW);
  return MenuStep::Leave;
}

void reset_from_menu() {
  menu_show_while(main_menu_draw, MESSAGE_X, MESSAGE_Y, "Reset Atari !", COLOUR_RED, reset_machine);
}

MenuStep load_selected_slot() {
  if (!save_slots[selected_slot].used) {
    show_message("Slot is empty !", COLOUR_YELLOW);
    return MenuStep::Stay;
  }
  if (load_slot(selected_slot)) {
    show_message("File loaded !", COLOUR_YELLOW);
    return MenuStep::Leave;
  }
  show_message("Can't load file !", COLOUR_RED);
  return MenuStep::Stay;
}

void save_selected_slot() {
  if (save_slot(selected_slot))
    show_message("File saved !", COLOUR_YELLOW);
  else
    show_message("Can't save file !", COLOUR_RED);
}

// The prompt takes the next press on its own; true when it is B.
bool confirmed(const char* prompt) {
  main_menu_draw();
  ui_draw_text(MESSAGE_X, MESSAGE_Y, prompt, ui_map_rgb(COLOUR_RED));
  ui_flip();
  buttons_wait_release();
  ButtonState state;
  buttons_wait_press(state);
  const bool yes = (state.mask & BUTTON_B) != 0;
  buttons_wait_release();
  return yes;
}

// "Delete slot ? press <B's key> !"
const char* delete_slot_prompt() {
  static char text[48];
  std::snprintf(text, sizeof text, "Delete slot ? press %s !", menu_key_name(BUTTON_B));
  return text;
}

void delete_selected_slot() {
  if (!save_slots[selected_slot].used)
    show_message("Slot is empty !", COLOUR_YELLOW);
  else if (!confirmed(delete_slot_prompt()))
    return;
  else if (delete_slot(selected_slot))
    show_message("File deleted !", COLOUR_YELLOW);
  else
    show_message("Can't delete file !", COLOUR_RED);
}

// Each submenu runs on its own; the next press here is accepted at once.
void open_submenu(int entry) {
  switch (entry) {
    case ENTRY_HELP: help_viewer(); break;
    case ENTRY_CHEATS: cheat_menu(); break;
    case ENTRY_KEYBOARD: keyboard_menu(); break;
    case ENTRY_JOYSTICK: joystick_menu(); break;
    case ENTRY_SETTINGS: settings_menu(); break;
    default: break;
  }
}

// A picked cartridge is loaded by the application, which then reports back.
MenuStep load_rom() {
  if (!file_requester_pick(FILE_KIND_CARTRIDGE, menu.picked_game)) return MenuStep::Stay;
  return MenuStep::Leave;
}

// B asks the program to end.
void confirm_exit() {
  if (confirmed(menu_confirm_prompt())) quit_request();
}

MenuStep run_entry(int step) {
  switch (main_menu_item) {
    case ENTRY_SCREENSHOT:
      screenshot_countdown = SCREENSHOT_DELAY_FRAMES;
      return MenuStep::Leave;
    case ENTRY_VOLUME:
      if (step < 0) volume_down();
      if (step > 0) volume_up();
      settings.volume = volume_get();  // kept in the settings file with the other values
      return MenuStep::Stay;
    case ENTRY_LOAD_SLOT:
    case ENTRY_SAVE_SLOT:
    case ENTRY_DELETE_SLOT:
      if (step != 0) {
        selected_slot = menu_wrap(selected_slot + step, SLOT_COUNT);
        return MenuStep::Stay;
      }
      if (main_menu_item == ENTRY_LOAD_SLOT) return load_selected_slot();
      if (main_menu_item == ENTRY_SAVE_SLOT)
        save_selected_slot();
      else
        delete_selected_slot();
      return MenuStep::Stay;
    case ENTRY_LOAD_ROM:
      return load_rom();
    case ENTRY_COMMENT:
      edit_comment();
      return MenuStep::Stay;
    case ENTRY_RECORD:
      return step == 0 ? record_or_stop() : MenuStep::Stay;
    case ENTRY_RESET:
      reset_from_menu();
      return MenuStep::Leave;
    case ENTRY_BACK:
      return MenuStep::Leave;
    case ENTRY_EXIT:
      confirm_exit();
      return MenuStep::Stay;
    default:
      open_submenu(main_menu_item);
      return MenuStep::Stay;
  }
}

}  // namespace

// First matching rule of the menu's buttons.
MenuStep main_menu_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  menu.notice.clear();
  if (buttons & BUTTON_LTRIGGER) {
    open_submenu(ENTRY_SETTINGS);
    return MenuStep::Stay;
  }
  if (buttons & BUTTON_RTRIGGER) {
    reset_from_menu();
    return MenuStep::Leave;
  }
  if (buttons == BUTTON_LEFT) return run_entry(-1);
  if (buttons == BUTTON_RIGHT) return run_entry(+1);
  if (buttons == BUTTON_B || buttons == BUTTON_A) return run_entry(0);
  if (menu_move_highlight(buttons, main_menu_item, MAIN_MENU_ITEM_COUNT)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return MenuStep::Leave;
  return MenuStep::Stay;
}

namespace {
const MenuScreen MAIN_MENU_SCREEN = {MenuReading::Presses, main_menu_draw, main_menu_step};
}  // namespace

void main_menu_draw() {
  ui_draw_menu_background();
  for (int entry = 0; entry < MAIN_MENU_ITEM_COUNT; ++entry)
    ui_draw_text(LABEL_X, ENTRIES[entry].y, entry_label(entry), entry_colour(entry));
  draw_value(ENTRY_SCREENSHOT, settings.screenshot_number);
  draw_value(ENTRY_VOLUME, volume_get());
  draw_slot_list();
  for (int port = 0; port < 2; ++port)
    ui_draw_text(DEVICES_X, DEVICES_Y + port * DEVICES_LINE, controllers_summary(port).c_str(),
                 ui_map_rgb(COLOUR_WHITE));
  ui_draw_game_title();
  if (!menu.notice.empty())
    ui_draw_text_wrapped(NOTICE_X, NOTICE_Y, menu.notice, ui_map_rgb(COLOUR_RED), NOTICE_COLUMNS, NOTICE_LINES);
}

void main_menu_open() { buttons_wait_release(); }

std::string main_menu_run() {
  menu.picked_game.clear();
  menu_run(MAIN_MENU_SCREEN);
  return menu.picked_game;
}

bool main_menu_report_load(bool loaded, const std::string& why) {
  if (!loaded) main_menu_set_notice(why);
  if (loaded)
    show_message("File loaded !", COLOUR_YELLOW);
  else
    show_message("Can't load file !", COLOUR_RED);
  return loaded;
}

void main_menu_set_notice(const std::string& text) { menu.notice = text; }
const std::string& main_menu_notice() { return menu.notice; }

void main_menu_close() {
  buttons_wait_release();
  ui_clear_display();
  // No old picture under the next thumbnails.
  if (SDL_Surface* capture = screen_capture()) SDL_FillRect(capture, nullptr, 0);
}

void edit_comment() {
  std::string path;
  if (!format_path(path, "%s/txt/%s.txt", user_folder().c_str(), game_name.c_str())) return;
  editor_run(path.c_str(), ("Comment on " + game_name).c_str());
}

void main_menu_reset_state() {
  main_menu_item = ENTRY_LOAD_ROM;
  selected_slot = 0;
  menu = MainMenuState{};
}
