#include "CheatMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Buttons.h"
#include "Cheats.h"
#include "Editor.h"
#include "FileIo.h"
#include "KeyboardMenu.h"
#include "Menu.h"
#include "Paths.h"
#include "Profiles.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Toolkit.h"

CheatMenuState cheat_menu_state;
CheatImportList cheat_import_list;

namespace {

enum MenuEntry {
  ENTRY_SCAN_OLD = 0,
  ENTRY_SCAN_NEW,
  ENTRY_POKE_VALUE,
  ENTRY_ADD_CHEAT,
  ENTRY_SAVE_RAM,
  ENTRY_ENABLE,
  ENTRY_ALL,
  ENTRY_VALUE,
  ENTRY_IMPORT,
  ENTRY_EDIT,
  ENTRY_DELETE,
  ENTRY_LOAD,
  ENTRY_SAVE,
  ENTRY_RESET,
  ENTRY_BACK,
};

struct EntryLayout {
  const char* label;
  int y;
};
const EntryLayout ENTRIES[CHEAT_MENU_ITEM_COUNT] = {
    {"Scan Old   :", 5}, {"Scan New   :", 15}, {"Poke Value :", 25},  {"Add Cheat  :", 35},
    {"Save RAM", 45},    {"Enable : ", 65},    {"All    : ", 75},     {"Value  : ", 85},
    {"Import : ", 95},   {"Edit   : ", 105},   {"Delete : ", 125},    {"Load cheat", 175},
    {"Save cheat", 185}, {"Reset cheat", 195}, {"Back to Menu", 215},
};

constexpr uint32_t SNAPSHOT_SIZE = Memory::ADDRESS_SPACE_SIZE;
constexpr int LABEL_X = 10;
constexpr int VALUE_X = 90;
constexpr int MATCH_Y = 35;
constexpr int MATCH_SECOND_Y = 45;
constexpr int MATCH_WIDTH = 38;
constexpr int MATCHES_PER_LINE = 5;
constexpr int LIST_X = 90;
constexpr int LIST_Y = 65;
constexpr int LIST_WIDTH = 36;
constexpr int MESSAGE_X = 150;
constexpr int MESSAGE_Y = 180;
constexpr uint32_t EXIT_COMBINATION = BUTTON_START | BUTTON_LTRIGGER | BUTTON_RTRIGGER;
constexpr UiColour COLOUR_CURSOR = {255, 0, 128};

constexpr int IMPORT_ROWS = 22;
constexpr int IMPORT_Y = 5;
constexpr int IMPORT_WIDTH = 52;
constexpr const char* NO_LIST_LINE = "no cheat file found !";

uint8_t* allocate_snapshot() { return new (std::nothrow) uint8_t[SNAPSHOT_SIZE]; }

const CheatMenuHooks REAL_HOOKS = {allocate_snapshot};
const CheatMenuHooks* hooks = &REAL_HOOKS;

CheatMenuState& search = cheat_menu_state;
CheatImportList& list = cheat_import_list;

struct ImportRun {
  int entry = 0;  // the cheat a picked line goes into
  bool imported = false;
};
ImportRun import_run;
bool awaiting_load = false;  // the requester is open to load a cheat file

// Start, both triggers: the program ends from any of the cheat screens.
bool asks_to_quit(uint32_t buttons) { return (buttons & EXIT_COMBINATION) == EXIT_COMBINATION; }

void show_message(const char* text, UiColour colour) {
  menu_show_message(cheat_menu_draw, MESSAGE_X, MESSAGE_Y, text, colour);
}

// The snapshot is taken from a single allocation that lives for the run; a
// failed one is tried again the next time a snapshot is wanted.
bool have_snapshot() {
  if (!search.ram_snapshot) search.ram_snapshot = hooks->allocate_snapshot();
  return search.ram_snapshot != nullptr;
}

void take_snapshot() { std::memcpy(search.ram_snapshot, session().console().memory.base(), SNAPSHOT_SIZE); }

bool matches(uint32_t address) {
  return search.ram_snapshot[address] == search.scan_old &&
         session().console().memory.base()[address] == search.scan_new;
}

// ---- Drawing

uint32_t entry_colour(int entry) {
  if (entry == search.cheat_menu_item) return ui_map_rgb(COLOUR_SELECTED);
  if (entry == ENTRY_DELETE) return ui_map_rgb(COLOUR_YELLOW);
  return ui_map_rgb(COLOUR_ITEM);
}

void draw_padded(int x, int y, const char* text, int width, uint32_t colour) {
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  ui_pad_text(buffer, width);
  ui_draw_text(x, y, buffer, colour);
}

// Stored matches first..last-1 as "%04X" joined by commas, appended to text.
void append_addresses(char* text, size_t size, int first, int last) {
  for (int k = first; k < last; ++k) {
    size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, k == first ? "%04X" : ",%04X",
                  unsigned(search.match_addresses[k]));
  }
}

void draw_matches() {
  uint32_t colour = entry_colour(ENTRY_ADD_CHEAT);
  char line[80] = "";
  if (search.match_count == 0) {
    std::snprintf(line, sizeof line, "No match");
  } else {
    append_addresses(line, sizeof line, 0, std::min(search.stored_matches, MATCHES_PER_LINE));
  }
  draw_padded(VALUE_X, MATCH_Y, line, MATCH_WIDTH, colour);
  if (search.match_count <= 4) return;
  line[0] = '\0';
  append_addresses(line, sizeof line, MATCHES_PER_LINE, search.stored_matches);
  if (search.match_count > CHEAT_MATCH_STORED) {
    size_t used = std::strlen(line);
    std::snprintf(line + used, sizeof line - used, " ... (%d)", search.match_count);
  }
  draw_padded(VALUE_X, MATCH_SECOND_Y, line, MATCH_WIDTH, colour);
}

void draw_cheat_list() {
  for (int k = 0; k < CHEAT_COUNT; ++k) {
    const CheatEntry& cheat = cheat_table()[k];
    char line[80];
    if (cheat.state == CHEAT_EMPTY)
      std::snprintf(line, sizeof line, "[ ]     -   Empty");
    else
      std::snprintf(line, sizeof line, "[%c] %04X-%02X %.24s", cheat.state == CHEAT_ENABLED ? 'X' : ' ',
                    unsigned(cheat.address), unsigned(cheat.value), cheat.comment);
    UiColour colour = k == search.cheat_cursor ? COLOUR_CURSOR : COLOUR_ITEM;
    draw_padded(LIST_X, LIST_Y + 10 * k, line, LIST_WIDTH, ui_map_rgb(colour));
  }
}

// ---- Entry actions

void add_matches() {
  if (!search.ram_snapshot || search.match_count == 0) {
    show_message("No address to add !", COLOUR_YELLOW);
    return;
  }
  int empty = 0;
  for (const CheatEntry& cheat : cheat_table())
    if (cheat.state == CHEAT_EMPTY) ++empty;
  // With the table full, one match replaces the highlighted cheat.
  const int wanted = empty > 0 ? empty : 1;
  int added = 0;
  for (uint32_t address = 0; address < SNAPSHOT_SIZE && added < wanted; ++address) {
    if (!matches(address)) continue;
    int k = cheats_first_empty();
    if (k < 0) k = search.cheat_cursor;
    char comment[CHEAT_COMMENT_LENGTH + 1];
    std::snprintf(comment, sizeof comment, "Cheat %04X", unsigned(address));
    cheat_set(k, uint16_t(address), search.poke_value, comment);
    ++added;
  }
}

void save_ram() {
  if (!have_snapshot()) {
    show_message("Not enough memory !", COLOUR_RED);
    return;
  }
  take_snapshot();
  cheat_scan();
  show_message("Ram saved !", COLOUR_YELLOW);
}

uint8_t flipped(uint8_t state) { return state == CHEAT_ENABLED ? CHEAT_DISABLED : CHEAT_ENABLED; }

// The highlighted cheat, or nullptr (after the message) when it is empty.
CheatEntry* highlighted_cheat() {
  CheatEntry& cheat = cheat_table()[search.cheat_cursor];
  if (cheat.state != CHEAT_EMPTY) return &cheat;
  show_message("Cheat is empty !", COLOUR_YELLOW);
  return nullptr;
}

void toggle_highlighted() {
  if (CheatEntry* cheat = highlighted_cheat()) cheat->state = flipped(cheat->state);
}

// The first cheat in use decides; all others follow it, so a mixed table
// becomes uniform.
void toggle_all() {
  int first = 0;
  while (first < CHEAT_COUNT && cheat_table()[first].state == CHEAT_EMPTY) ++first;
  if (first == CHEAT_COUNT) {
    show_message("Cheats are empty !", COLOUR_YELLOW);
    return;
  }
  const uint8_t state = flipped(cheat_table()[first].state);
  for (CheatEntry& cheat : cheat_table())
    if (cheat.state != CHEAT_EMPTY) cheat.state = state;
}

void change_value(int direction) {
  if (CheatEntry* cheat = highlighted_cheat()) cheat->value = uint8_t(cheat->value + direction);
}

void delete_highlighted() {
  if (CheatEntry* cheat = highlighted_cheat()) *cheat = CheatEntry{};
}

void import_into_table() {
  int target = cheats_first_empty();
  if (target < 0) target = search.cheat_cursor;
  cheat_import_open(target);
}

void edit_list_file() {
  std::string path;
  if (!format_path(path, "%s/cht/cheat.txt", user_folder().c_str())) return;
  editor_open(path.c_str(), "Cheat list cht/cheat.txt: ADDRESS-VALUE comment");
}

// The requester loads the file; the menu reports it once the requester closes.
void load_cheats() { awaiting_load = file_requester_open_load(FILE_KIND_CHEAT); }

// After a screen the menu opened: the requester's load is reported.
MenuStep cheat_menu_resume() {
  const int result = awaiting_load ? file_requester_load_result() : 0;
  awaiting_load = false;
  if (result == 1) show_message("File loaded !", COLOUR_YELLOW);
  if (result == -1) show_message("Can't load file !", COLOUR_RED);
  return MenuStep::Stay;
}

void save_table() {
  if (save_cheats())
    show_message("File saved !", COLOUR_YELLOW);
  else
    show_message("Can't save file !", COLOUR_RED);
}

void reset_cheats() {
  show_message("Reset cheat !", COLOUR_YELLOW);
  cheats_clear();
}

void step_value(uint8_t& value, int step) {
  value = uint8_t(value + step);
  cheat_scan();
}

// step is -1 or +1 for LEFT and RIGHT and 0 for A and B; direction is +1 for A
// and -1 for B.
MenuStep run_entry(int step, int direction) {
  int& cursor = search.cheat_cursor;
  switch (search.cheat_menu_item) {
    case ENTRY_SCAN_OLD: step_value(search.scan_old, step); break;
    case ENTRY_SCAN_NEW: step_value(search.scan_new, step); break;
    case ENTRY_POKE_VALUE: step_value(search.poke_value, step); break;
    case ENTRY_ADD_CHEAT: add_matches(); break;
    case ENTRY_SAVE_RAM: save_ram(); break;
    case ENTRY_ENABLE:
    case ENTRY_VALUE:
    case ENTRY_IMPORT:
    case ENTRY_DELETE:
      if (step != 0) {
        cursor = menu_wrap(cursor + step, CHEAT_COUNT);
        break;
      }
      if (search.cheat_menu_item == ENTRY_ENABLE) toggle_highlighted();
      if (search.cheat_menu_item == ENTRY_VALUE) change_value(direction);
      if (search.cheat_menu_item == ENTRY_DELETE) delete_highlighted();
      if (search.cheat_menu_item == ENTRY_IMPORT) import_into_table();
      break;
    case ENTRY_ALL: toggle_all(); break;
    case ENTRY_EDIT: edit_list_file(); break;
    case ENTRY_LOAD: load_cheats(); break;
    case ENTRY_SAVE: save_table(); break;
    case ENTRY_RESET: reset_cheats(); break;
    case ENTRY_BACK: return MenuStep::Leave;
    default: break;
  }
  return MenuStep::Stay;
}

// First matching rule of the menu's buttons.
MenuStep act_on(uint32_t buttons) {
  if (asks_to_quit(buttons)) return MenuStep::Quit;
  if (buttons & BUTTON_LTRIGGER) {
    keyboard_menu_open();  // in the menu's place
    return MenuStep::Leave;
  }
  if (buttons & BUTTON_RTRIGGER) {
    reset_cheats();
    return MenuStep::Stay;
  }
  if (buttons == BUTTON_LEFT) return run_entry(-1, 0);
  if (buttons == BUTTON_RIGHT) return run_entry(+1, 0);
  if (buttons == BUTTON_B) return run_entry(0, -1);
  if (buttons == BUTTON_A) return run_entry(0, +1);
  if (menu_move_highlight(buttons, search.cheat_menu_item, CHEAT_MENU_ITEM_COUNT)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return MenuStep::Leave;
  return MenuStep::Stay;
}

// ---- The import list

void keep_line(const std::string& line) {
  if (line.find_first_not_of(' ') != std::string::npos) list.lines.push_back(line);
}

// Lines end at a line feed; a carriage return or a NUL byte ends the text
// kept of its line, and so does the length bound, so no line of the file
// becomes two and nothing runs past its buffer.
void load_list() {
  list.loaded = true;
  list.lines.clear();
  list.cursor = list.top = 0;
  std::string path;
  FILE* file =
      format_path(path, "%s/cht/cheat.txt", user_folder().c_str()) ? FileIo::openForReading(path) : nullptr;
  if (!file) {
    list.lines.push_back(NO_LIST_LINE);
    return;
  }
  std::string line;
  bool cut = false;
  int c;
  while (list.lines.size() < size_t(CHEAT_IMPORT_MAX_LINES) && (c = std::getc(file)) != EOF) {
    if (c == '\n') {
      keep_line(line);
      line.clear();
      cut = false;
    } else if (!cut) {
      if (c == '\r' || c == '\0')
        cut = true;
      else if (line.size() < size_t(CHEAT_IMPORT_LINE_MAX))
        line.push_back(char(c));
    }
  }
  if (list.lines.size() < size_t(CHEAT_IMPORT_MAX_LINES)) keep_line(line);  // a last line without a line feed
  std::fclose(file);
}

// One hexadecimal number as "%x" reads it: leading white space, a sign and a
// "0x" prefix allowed; false without digits. Out-of-range numbers saturate.
bool read_hex(const char* text, const char*& end, unsigned long& value) {
  char* stop = nullptr;
  value = std::strtoul(text, &stop, 16);
  end = stop;
  return stop != text;
}

// "address-value comment": the comment is what follows the first space after
// the first "-", leading spaces skipped.
bool import_line(int entry, const std::string& line) {
  const char* text = line.c_str();
  const char* end = nullptr;
  unsigned long address, value;
  if (!read_hex(text, end, address) || *end != '-' || !read_hex(end + 1, end, value)) return false;
  const char* comment = "";
  if (const char* dash = std::strchr(text, '-')) {
    if (const char* space = std::strchr(dash, ' ')) {
      comment = space;
      while (*comment == ' ') ++comment;
    }
  }
  cheat_set(entry, uint16_t(address), uint8_t(value), comment);
  return true;
}

void keep_import_cursor_in_list() {
  const int count = int(list.lines.size());
  const int last = count > 0 ? count - 1 : 0;
  if (list.cursor > last) list.cursor = last;
}

void draw_import() {
  keep_import_cursor_in_list();
  ui_draw_help_background();
  const int count = int(list.lines.size());
  for (int k = 0; k < IMPORT_ROWS; ++k) {
    const int index = list.top + k;
    char text[IMPORT_WIDTH + 1];
    std::snprintf(text, sizeof text, "%s", index < count ? list.lines[size_t(index)].c_str() : "");
    ui_pad_text(text, IMPORT_WIDTH);
    UiColour colour = index == list.cursor ? COLOUR_CURSOR : COLOUR_ITEM;
    ui_draw_text(0, IMPORT_Y + 10 * k, text, ui_map_rgb(colour));
  }
}

}  // namespace

void cheat_scan() {
  search.match_count = 0;
  search.stored_matches = 0;
  if (!search.ram_snapshot) return;
  const uint8_t* snapshot = search.ram_snapshot;
  const uint8_t* memory = session().console().memory.base();
  for (uint32_t address = 0; address < SNAPSHOT_SIZE; ++address) {
    if (snapshot[address] != search.scan_old || memory[address] != search.scan_new) continue;
    if (search.stored_matches < CHEAT_MATCH_STORED)
      search.match_addresses[search.stored_matches++] = uint16_t(address);
    ++search.match_count;
  }
}

void cheat_menu_draw() {
  ui_draw_help_background();
  for (int entry = 0; entry < CHEAT_MENU_ITEM_COUNT; ++entry)
    ui_draw_text(LABEL_X, ENTRIES[entry].y, ENTRIES[entry].label, entry_colour(entry));
  const uint8_t values[] = {search.scan_old, search.scan_new, search.poke_value};
  for (int entry = ENTRY_SCAN_OLD; entry <= ENTRY_POKE_VALUE; ++entry) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", unsigned(values[entry]));
    draw_padded(VALUE_X, ENTRIES[entry].y, text, 4, entry_colour(entry));
  }
  draw_matches();
  draw_cheat_list();
  ui_draw_game_title(session().game_name);
}

MenuStep cheat_menu_step(const ButtonState& state) { return act_on(state.mask); }

namespace {
void cheat_menu_leave() {
  menu_await_release();
  ui_clear_display();
}
const MenuScreen CHEAT_SCREEN = {MenuReading::Presses, cheat_menu_draw, cheat_menu_step, cheat_menu_leave,
                                 cheat_menu_resume};
}  // namespace

bool cheat_menu_open() {
  menu_await_release();
  if (!search.ram_snapshot && have_snapshot()) take_snapshot();
  cheat_scan();
  awaiting_load = false;
  return menu_open(CHEAT_SCREEN);
}

MenuStep cheat_import_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  if (asks_to_quit(buttons)) return MenuStep::Quit;
  if (buttons & BUTTON_SELECT) {
    // Released first, so the cheat menu does not take the same press for its own leave.
    menu_await_release();
    return MenuStep::Leave;
  }
  const int count = int(list.lines.size());
  const int last = count > 0 ? count - 1 : 0;
  int& cursor = list.cursor;
  if (buttons & BUTTON_UP) {
    if (cursor > 0) --cursor;
  } else if (buttons & BUTTON_DOWN) {
    if (cursor < last) ++cursor;
  } else if (buttons == BUTTON_LEFT) {
    cursor = cursor < IMPORT_ROWS + 1 ? 0 : cursor - IMPORT_ROWS;
  } else if (buttons == BUTTON_RIGHT) {
    cursor = cursor + IMPORT_ROWS + 1 < count ? cursor + IMPORT_ROWS : last;
  } else if (buttons & (BUTTON_A | BUTTON_B)) {
    if (count > 0 && import_line(import_run.entry, list.lines[size_t(cursor)])) {
      menu_await_release();
      import_run.imported = true;
      return MenuStep::Leave;
    }
  }
  if (cursor < list.top) list.top = cursor;
  if (cursor > list.top + IMPORT_ROWS - 1) list.top = cursor - (IMPORT_ROWS - 1);
  return MenuStep::Stay;
}

bool cheat_import_open(int entry) {
  static const MenuScreen screen = {MenuReading::Presses, draw_import, cheat_import_step};
  menu_await_release();
  if (!list.loaded) load_list();
  import_run = ImportRun{entry, false};
  return menu_open(screen);
}

bool cheat_import_imported() { return import_run.imported; }

void cheat_menu_set_hooks(const CheatMenuHooks* new_hooks) { hooks = new_hooks ? new_hooks : &REAL_HOOKS; }

void cheat_menu_reset_state() {
  delete[] cheat_menu_state.ram_snapshot;
  cheat_menu_state = CheatMenuState{};
  cheat_import_list = CheatImportList{};
}
