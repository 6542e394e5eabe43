#include "MainMenu.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Buttons.h"
#include "CheatMenu.h"
#include "Controllers.h"
#include "Editor.h"
#include "FileRequester.h"
#include "HelpViewer.h"
#include "JoystickMenu.h"
#include "KeyCodes.h"
#include "KeyboardMenu.h"
#include "Menu.h"
#include "Paths.h"
#include "Platform.h"
#include "RecentGamesMenu.h"
#include "Recording.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"

namespace {

// clang-format off
enum MenuEntry {
  ENTRY_SCREENSHOT = 0, ENTRY_VOLUME, ENTRY_LOAD_SLOT, ENTRY_SAVE_SLOT, ENTRY_DELETE_SLOT, ENTRY_HELP,
  ENTRY_LOAD_ROM, ENTRY_RECENT, ENTRY_COMMENT, ENTRY_CHEATS, ENTRY_KEYBOARD, ENTRY_JOYSTICK, ENTRY_SETTINGS,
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
    {"Delete Slot", 55},      {"Help", 75},                {"Load Rom", 95},    {"Recent Games", 105},
    {nullptr, 115},           {"Cheats", 125},             {"Keyboard", 135},   {"Joystick", 145},
    {"Settings", 155},        {nullptr, 165},              {"Reset Atari", 175}, {"Back to Atari", 185},
    {"Exit", 205},
};
// clang-format on

constexpr int LABEL_X = 10;
constexpr int VALUE_X = 120;
// The game's name has the top row from beyond the screenshot number to its end.
constexpr int TITLE_LEFT = 150;
// The slots stand in a column of their own right of the entries, under the
// ports' devices and over the selected slot's picture: "Slot 3  2027-01-04 21:07".
constexpr int SLOT_LIST_X = 170;
constexpr int SLOT_LIST_Y = 58;
constexpr int SLOT_COLUMNS = 24;
constexpr int THUMBNAIL_X = 170;
constexpr int THUMBNAIL_Y = 125;
constexpr int MESSAGE_X = 90;
constexpr int MESSAGE_Y = 110;
// The ports' devices, one line each, under the title and the logo.
constexpr int DEVICES_X = 170;
constexpr int DEVICES_Y = 34;
constexpr int DEVICES_LINE = 10;
constexpr UiColour COLOUR_SELECTED_SLOT = {255, 0, 128};
// The notice fills the free space between the title and the slot picture,
// clear of the entries and of the button hints at the foot.
constexpr int NOTICE_X = 162;
constexpr int NOTICE_Y = 40;
constexpr int NOTICE_COLUMNS = 26;
constexpr int NOTICE_LINES = 7;

// What the menu asks before it acts; B answers yes, any other press no.
enum class Question { None, DeleteSlot, Exit };

struct MainMenuState {
  std::string picked_game;  // the cartridge the player picked, for the application to load
  std::string notice;       // why a load failed, shown until the next press
  MainMenuAction action = MainMenuAction::None;  // asked of the application, not yet carried out
  Question question = Question::None;            // up over the menu, waiting for the next press
  bool awaiting_pick = false;                    // the requester is open for "Load Rom"
};
MainMenuState menu;

const char* entry_label(int entry) {
  if (entry == ENTRY_COMMENT) return session().comment_present ? "View comment" : "New comment";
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

// Each slot's number and when it was saved, in the player's local time.
std::string slot_text(int k) {
  char date[32] = "empty";
  const SaveSlot& slot = session().slots[k];
  struct tm local;
  if (slot.used && !(slot.saved && localtime_r(&slot.saved, &local) &&
                     std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local)))
    std::snprintf(date, sizeof date, "used");
  char text[48];
  std::snprintf(text, sizeof text, "Slot %d  %s", k + 1, date);
  ui_pad_text(text, SLOT_COLUMNS);
  return text;
}

void draw_slot_list() {
  // A notice (why a load failed) has this side of the menu until the next press.
  for (int k = 0; k < SLOT_COUNT && menu.notice.empty(); ++k) {
    UiColour colour = k == session().selected_slot ? COLOUR_SELECTED_SLOT : COLOUR_ITEM;
    ui_draw_text(SLOT_LIST_X, SLOT_LIST_Y + 10 * k, slot_text(k).c_str(), ui_map_rgb(colour));
  }
  const SaveSlot& slot = session().slots[session().selected_slot];
  SDL_Surface* picture = slot.thumbnail_present ? slot.thumbnail : ui_default_thumbnail();
  if (picture) ui_blit_image(THUMBNAIL_X, THUMBNAIL_Y, picture);
}

void show_message(const char* text, UiColour colour) {
  menu_show_message(main_menu_draw, MESSAGE_X, MESSAGE_Y, text, colour);
}

// Yellow when it went well, red when not.
void show_outcome(bool done, const char* success, const char* failure) {
  if (done)
    show_message(success, COLOUR_YELLOW);
  else
    show_message(failure, COLOUR_RED);
}

// The menu stays up while the application carries the action out and
// reports back through main_menu_action_done.
MenuStep ask_application(MainMenuAction action) {
  menu.action = action;
  return MenuStep::Stay;
}

// Starting restarts the game (a replay starts from power-on) and goes back to
// it; stopping keeps the menu open.
MenuStep record_or_stop() {
  return ask_application(recording_active() ? MainMenuAction::StopRecording : MainMenuAction::StartRecording);
}

MenuStep load_selected_slot() {
  if (!session().slots[session().selected_slot].used) {
    show_message("Slot is empty !", COLOUR_YELLOW);
    return MenuStep::Stay;
  }
  return ask_application(MainMenuAction::LoadSlot);
}

// The question is drawn over the menu from the next drawing on; the press
// that answers it comes after the buttons have been let go.
void ask(Question question) {
  menu.question = question;
  menu_await_release();
}

// "Delete slot ? press <B's key> !"
const char* delete_slot_prompt() {
  static char text[48];
  std::snprintf(text, sizeof text, "Delete slot ? press %s !", menu_key_name(BUTTON_B));
  return text;
}

const char* question_text(Question question) {
  return question == Question::DeleteSlot ? delete_slot_prompt() : menu_confirm_prompt();
}

void delete_selected_slot() {
  if (!session().slots[session().selected_slot].used)
    show_message("Slot is empty !", COLOUR_YELLOW);
  else
    ask(Question::DeleteSlot);
}

// The press that answers the question up: B does what it asked.
MenuStep answer(uint32_t buttons) {
  const Question question = menu.question;
  menu.question = Question::None;
  menu_await_release();
  if (!(buttons & BUTTON_B)) return MenuStep::Stay;
  return ask_application(question == Question::DeleteSlot ? MainMenuAction::DeleteSlot
                                                          : MainMenuAction::Quit);
}

// Each submenu opens over the menu; the next press here, once it has left,
// is accepted at once.
void open_submenu(int entry) {
  switch (entry) {
    case ENTRY_HELP: help_viewer_open(); break;
    case ENTRY_CHEATS: cheat_menu_open(); break;
    case ENTRY_KEYBOARD: keyboard_menu_open(); break;
    case ENTRY_JOYSTICK: joystick_menu_open(); break;
    case ENTRY_SETTINGS: settings_menu_open(); break;
    default: break;
  }
}

// The requester opens over the menu; a cartridge picked in it leaves the menu
// for the application to load, which then reports back.
// The list opens over the menu; a game chosen there is loaded as one picked
// in the requester.
MenuStep open_recent_games() {
  menu.awaiting_pick = recent_games_menu_open();
  return MenuStep::Stay;
}

MenuStep load_rom() {
  menu.awaiting_pick = file_requester_open_pick(FILE_KIND_CARTRIDGE);
  return MenuStep::Stay;
}

// After a screen the menu opened: a cartridge picked in the requester it
// opened is the application's to load.
MenuStep main_menu_resume() {
  // The ports' devices follow what Settings chose at once, so the menu names
  // the devices the game will play with.
  controllers_apply_settings();
  const bool awaited = menu.awaiting_pick;
  menu.awaiting_pick = false;
  if (awaited &&
      (file_requester_take_pick(menu.picked_game) || recent_games_menu_take_pick(menu.picked_game)))
    ask_application(MainMenuAction::LoadGame);
  return MenuStep::Stay;
}

MenuStep run_entry(int step) {
  switch (main_menu_item) {
    case ENTRY_SCREENSHOT: return ask_application(MainMenuAction::Screenshot);
    case ENTRY_VOLUME:
      if (step < 0) volume_down();
      if (step > 0) volume_up();
      session().settings.volume = volume_get();  // kept in the settings file with the other values
      return MenuStep::Stay;
    case ENTRY_LOAD_SLOT:
    case ENTRY_SAVE_SLOT:
    case ENTRY_DELETE_SLOT:
      if (step != 0) {
        session().selected_slot = menu_wrap(session().selected_slot + step, SLOT_COUNT);
        return MenuStep::Stay;
      }
      if (main_menu_item == ENTRY_LOAD_SLOT) return load_selected_slot();
      if (main_menu_item == ENTRY_SAVE_SLOT) return ask_application(MainMenuAction::SaveSlot);
      delete_selected_slot();
      return MenuStep::Stay;
    case ENTRY_LOAD_ROM: return load_rom();
    case ENTRY_RECENT: return step == 0 ? open_recent_games() : MenuStep::Stay;
    case ENTRY_COMMENT: edit_comment(); return MenuStep::Stay;
    case ENTRY_RECORD: return step == 0 ? record_or_stop() : MenuStep::Stay;
    case ENTRY_RESET: return ask_application(MainMenuAction::Reset);
    case ENTRY_BACK: return MenuStep::Leave;
    case ENTRY_EXIT: ask(Question::Exit); return MenuStep::Stay;
    default: open_submenu(main_menu_item); return MenuStep::Stay;
  }
}

}  // namespace

// First matching rule of the menu's buttons.
MenuStep main_menu_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  if (menu.question != Question::None) return answer(buttons);
  menu.notice.clear();
  if (buttons & BUTTON_LTRIGGER) {
    open_submenu(ENTRY_SETTINGS);
    return MenuStep::Stay;
  }
  if (buttons & BUTTON_RTRIGGER) return ask_application(MainMenuAction::Reset);
  if (buttons == BUTTON_LEFT) return run_entry(-1);
  if (buttons == BUTTON_RIGHT) return run_entry(+1);
  if (buttons == BUTTON_B || buttons == BUTTON_A) return run_entry(0);
  if (menu_move_highlight(buttons, main_menu_item, MAIN_MENU_ITEM_COUNT)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return MenuStep::Leave;
  return MenuStep::Stay;
}

namespace {
// The press that left the menu is let go before play goes on.
void main_menu_leave() { menu_await_release(); }
const MenuScreen MAIN_MENU_SCREEN = {MenuReading::Presses, main_menu_draw, main_menu_step, main_menu_leave,
                                     main_menu_resume};
}  // namespace

void main_menu_draw() {
  ui_draw_menu_background();
  for (int entry = 0; entry < MAIN_MENU_ITEM_COUNT; ++entry)
    ui_draw_text(LABEL_X, ENTRIES[entry].y, entry_label(entry), entry_colour(entry));
  draw_value(ENTRY_SCREENSHOT, session().screenshot_number);
  draw_value(ENTRY_VOLUME, volume_get());
  draw_slot_list();
  for (int port = 0; port < 2; ++port)
    ui_draw_text(DEVICES_X, DEVICES_Y + port * DEVICES_LINE, controllers_summary(port).c_str(),
                 ui_map_rgb(COLOUR_WHITE));
  ui_draw_game_title(session().game_name, TITLE_LEFT);
  if (!menu.notice.empty())
    ui_draw_text_wrapped(NOTICE_X, NOTICE_Y, menu.notice, ui_map_rgb(COLOUR_RED), NOTICE_COLUMNS,
                         NOTICE_LINES);
  if (menu.question != Question::None)
    ui_draw_text(MESSAGE_X, MESSAGE_Y, question_text(menu.question), ui_map_rgb(COLOUR_RED));
}

bool main_menu_open() {
  menu_await_release();
  return main_menu_show();
}

bool main_menu_show() {
  // The menus keep a desktop keyboard's habits until play goes on.
  desktop_menu_keys_set(true);
  menu.picked_game.clear();
  menu.action = MainMenuAction::None;
  menu.question = Question::None;
  menu.awaiting_pick = false;
  return menu_open(MAIN_MENU_SCREEN);
}

MainMenuAction main_menu_take_action() {
  const MainMenuAction action = menu.action;
  menu.action = MainMenuAction::None;
  return action;
}

const std::string& main_menu_picked_game() { return menu.picked_game; }

bool main_menu_action_done(MainMenuAction action, bool done, const std::string& why) {
  switch (action) {
    case MainMenuAction::LoadGame:
      if (!done) main_menu_set_notice(why);
      [[fallthrough]];
    case MainMenuAction::LoadSlot: show_outcome(done, "File loaded !", "Can't load file !"); return done;
    case MainMenuAction::SaveSlot: show_outcome(done, "File saved !", "Can't save file !"); return false;
    case MainMenuAction::Reset: show_message("Reset Atari !", COLOUR_RED); return true;
    case MainMenuAction::DeleteSlot:
      show_outcome(done, "File deleted !", "Can't delete file !");
      return false;
    case MainMenuAction::StartRecording:
      // A recording is of play: the menu gives way to the restarted game at
      // once, the file's name under the picture (Recording), so that no
      // press waits out a message and reaches play as a new one.
      if (!done) show_message("Can't record input !", COLOUR_RED);
      return done;
    case MainMenuAction::StopRecording: {
      // The menu stays, naming the file kept, moved left as far as it needs.
      const std::string saved = "Input saved: " + recording_shown_name();
      const int x = std::max(0, std::min(MESSAGE_X, SCREEN_WIDTH - 6 * int(saved.size())));
      if (done)
        menu_show_message(main_menu_draw, x, MESSAGE_Y, saved.c_str(), COLOUR_YELLOW);
      else
        show_message("Can't save input !", COLOUR_RED);
      return false;
    }
    case MainMenuAction::Screenshot: return true;
    case MainMenuAction::Quit:
    case MainMenuAction::None: break;
  }
  return false;
}

void main_menu_set_notice(const std::string& text) { menu.notice = text; }
const std::string& main_menu_notice() { return menu.notice; }

void main_menu_close() {
  desktop_menu_keys_set(false);
  ui_clear_display();
}

void edit_comment() {
  std::string path;
  if (!format_path(path, "%s/txt/%s.txt", user_folder().c_str(), session().game_name.c_str())) return;
  editor_open(path.c_str(), ("Comment on " + session().game_name).c_str());
}

void main_menu_reset_state() {
  main_menu_item = ENTRY_LOAD_ROM;
  session().selected_slot = 0;
  menu = MainMenuState{};
  recent_games_menu_reset_state();
}
