#include "FileRequester.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "Buttons.h"
#include "FileIo.h"
#include "KeyCodes.h"
#include "Menu.h"
#include "Paths.h"
#include "Profiles.h"
#include "RecentGames.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Vkbd.h"

int requester_cursor = 0;

namespace {

// The kinds a player asks for, in FileKind order, and the folders they open in.
constexpr int ASKED_KINDS = FILE_KIND_SETTINGS + 1;
const char* const START_FOLDERS[ASKED_KINDS] = {"/roms/", "/kbd/", "/joy/", "/cht/", "/set/"};
const char ROOT_FOLDER[] = "./";
const char PARENT_ENTRY[] = "..";

constexpr int PAGE_STEP = 10;
constexpr int RETURN_ROW = 3;  // the folder just left shows on the fourth row

constexpr int LIST_X = 0;
constexpr int LIST_Y = 15;
constexpr int ROW_HEIGHT = 10;
constexpr int NAME_COLUMNS = 28;       // a row beside the thumbnail or the keyboard
constexpr int WIDE_NAME_COLUMNS = 53;  // a row with the screen's width to itself
constexpr int LIST_AREA_HEIGHT = 200;
constexpr int THUMBNAIL_X = 170;
constexpr int THUMBNAIL_Y = 125;
constexpr int COMMENT_X = 10;
constexpr int COMMENT_Y = 230;
constexpr size_t COMMENT_READ_MAX = 59;
constexpr size_t COMMENT_BUFFER = 64;
constexpr size_t COMMENT_SHOWN_MAX = 49;  // a longer text shows 49 characters between two spaces
constexpr int KEYBOARD_DY = -90;          // the panel then fills the top right, beside the list
constexpr int PROMPT_X = 190;
constexpr int PROMPT_Y = 70;
constexpr int CONFIRM_X = 170;
constexpr int CONFIRM_Y = 80;
// Over the list: what is being picked and the folder shown; under it the keys.
constexpr int TITLE_Y = 3;
constexpr int HINT_Y = 217;
constexpr int SCREEN_COLUMNS = 53;
const char* const KIND_TITLES[] = {"Load a game", "Load a key mapping", "Load a joystick profile",
                                   "Load a cheat list", "Load settings"};

// A game with a comment file, and the first such file met for it.
struct CommentNode {
  std::string game;
  std::string file;  // name inside the home folder's "txt"
};

struct Preview {
  std::string made_for;  // folder and entry name; empty before the first refresh
  bool thumbnail = false;
  std::string comment;  // first line of the game's comment file
};

struct LetterSearch {
  int letter = 0;
  int match = -1;  // index of the last match, -1 for none
  bool active = false;
};

struct RequesterState {
  bool started = false;  // the start folders are set on first use
  std::string start[ASKED_KINDS];
  FileKind kind = FILE_KIND_CARTRIDGE;
  std::string directory;  // the folder shown, ending with "/"
  Listing listing;
  int first_row = 0;
  LetterSearch search;
  bool keyboard = false;
  Preview preview;
  std::vector<CommentNode> comments;
  std::string* start_folder = nullptr;  // the caller's, set to the folder a file was picked or deleted in
  std::string picked;                   // the path of the file picked
  bool was_picked = false;
  bool release_on_leave = false;  // opened for the player: the buttons are let go before going on
  bool load_on_leave = false;     // the picked file is loaded as the screen closes
  int load_result = 0;            // 1 loaded, -1 failed, 0 nothing picked
  bool asking_delete = false;     // "Delete a file" is up, waiting for the press that answers it
  std::string recent_seen;        // the newest recent game when the cartridges' folder last followed it
  std::string highlight_name;     // the entry the next opening highlights, when it is listed
};
RequesterState requester;

enum class Outcome { Stay, Picked, Left };

bool is_asked_kind(FileKind kind) { return kind >= FILE_KIND_CARTRIDGE && kind < ASKED_KINDS; }

void start_folders_once() {
  if (requester.started) return;
  const std::string& home = user_folder();
  for (int k = 0; k < ASKED_KINDS; ++k)
    if (!format_path(requester.start[k], "%s%s", home.c_str(), START_FOLDERS[k]))
      requester.start[k] = std::string(".") + START_FOLDERS[k];
  requester.started = true;
}

// folder + name, refused (false) when the path would pass the length every
// path buffer of the program holds.
bool join(std::string& out, const std::string& folder, const std::string& name) {
  if (folder.size() + name.size() > PATH_MAX_LENGTH) return false;
  out = folder + name;
  return true;
}

std::string without_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool has_txt_extension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot, ".txt") == 0;
}

void build_comment_index() {
  requester.comments.clear();
  std::string folder;
  if (!format_path(folder, "%s/txt", user_folder().c_str())) return;
  DIR* directory = opendir(folder.c_str());
  if (!directory) return;
  std::unordered_set<std::string> games;  // keys of the games indexed
  while (const dirent* entry = readdir(directory)) {
    const char* name = entry->d_name;
    if (name[0] == '.' || !has_txt_extension(name)) continue;
    std::string path;
    struct stat info;
    if (!format_path(path, "%s/%s", folder.c_str(), name) || stat(path.c_str(), &info) != 0 ||
        S_ISDIR(info.st_mode))
      continue;
    const std::string game = without_extension(name);
    // The first file met stands for its game.
    if (games.insert(game_key(game)).second) requester.comments.push_back({game, name});
  }
  closedir(directory);
}

// The first line of a comment file, at most 59 characters; empty for none.
std::string read_comment_line(FILE* file) {
  char line[COMMENT_READ_MAX + 1];
  if (!std::fgets(line, sizeof line, file)) return "";
  line[std::strcspn(line, "\n")] = '\0';
  line[std::strcspn(line, "\r")] = '\0';
  return line;
}

int listing_size() { return static_cast<int>(requester.listing.size()); }

const ListingEntry* highlighted() {
  if (requester_cursor < 0 || requester_cursor >= listing_size()) return nullptr;
  return &requester.listing[static_cast<size_t>(requester_cursor)];
}

// Only when the highlighted entry changed: holding a button at the end of the
// list reads no picture again.
void refresh_preview() {
  const ListingEntry* entry = highlighted();
  std::string made_for = requester.directory + '\n' + (entry ? entry->name : std::string());
  Preview& preview = requester.preview;
  if (made_for == preview.made_for) return;
  preview = Preview{};
  preview.made_for = made_for;
  if (!entry || entry->directory) return;
  const std::string game = without_extension(entry->name);
  if (game.empty()) return;
  preview.thumbnail = load_preview_thumbnail(entry->name.c_str());
  for (const CommentNode& node : requester.comments) {
    if (strcasecmp(node.game.c_str(), game.c_str()) != 0) continue;
    std::string path;
    if (!format_path(path, "%s/txt/%s", user_folder().c_str(), node.file.c_str())) continue;
    FILE* file = FileIo::openForReading(path, true);
    if (!file) continue;
    preview.comment = read_comment_line(file);
    std::fclose(file);
    break;
  }
}

// The highlight inside the listing and the 20-row window around it, moved
// only as far as needed and never past the last full page.
void follow_highlight() {
  const int count = listing_size();
  requester_cursor = std::max(0, std::min(requester_cursor, count - 1));
  int& first = requester.first_row;
  if (requester_cursor < first) first = requester_cursor;
  if (requester_cursor >= first + REQUESTER_ROWS) first = requester_cursor - REQUESTER_ROWS + 1;
  first = std::max(0, std::min(first, count - REQUESTER_ROWS));
}

void show(const std::string& folder) {
  requester.directory = folder;
  list_directory(requester.listing, folder, requester.kind);
}

void draw_comment() {
  const std::string& comment = requester.preview.comment;
  if (comment.empty()) return;
  char text[COMMENT_BUFFER];
  std::snprintf(text, sizeof text, " %s ", comment.c_str());
  if (std::strlen(text) > COMMENT_SHOWN_MAX) {
    text[COMMENT_SHOWN_MAX + 1] = ' ';
    text[COMMENT_SHOWN_MAX + 2] = '\0';
  }
  ui_draw_text(COMMENT_X, COMMENT_Y, text, ui_map_rgb(COLOUR_YELLOW));
}

// A row takes the screen's width unless the thumbnail or the keyboard sits
// beside it; a longer name is cut with an ellipsis.
int name_columns(int y) {
  if (requester.keyboard) return NAME_COLUMNS;
  if (requester.preview.thumbnail && y + ROW_HEIGHT > THUMBNAIL_Y) return NAME_COLUMNS;
  return WIDE_NAME_COLUMNS;
}

// A folder too long for the row keeps its end: the folders nearest the files
// tell the player where they are.
std::string fit_folder(const std::string& folder, int columns) {
  if (static_cast<int>(folder.size()) <= columns) return folder;
  const size_t kept = size_t(std::max(0, columns - int(sizeof UI_ELLIPSIS - 1)));
  return UI_ELLIPSIS + folder.substr(folder.size() - kept);
}

void draw_title() {
  const std::string title = is_asked_kind(requester.kind) ? KIND_TITLES[requester.kind] : "Pick a file";
  ui_draw_text(LIST_X, TITLE_Y, title.c_str(), ui_map_rgb(COLOUR_GREEN));
  const int left = int(title.size()) + 2;
  ui_draw_text(LIST_X + 6 * left, TITLE_Y, fit_folder(requester.directory, SCREEN_COLUMNS - left).c_str(),
               ui_map_rgb(COLOUR_WHITE));
}

// The keys named as the player presses them here; a desktop keyboard's
// letters jump through the names, the handheld opens its virtual keyboard.
void draw_hints() {
  char text[96];
  const int written =
      std::snprintf(text, sizeof text, "%s open  %s back  %s up  %s delete  ", menu_key_name(BUTTON_B),
                    menu_key_name(BUTTON_SELECT), menu_key_name(BUTTON_X), menu_key_name(BUTTON_RTRIGGER));
  if (written > 0 && size_t(written) < sizeof text) {
    if (platform_key_uses_scancode())
      std::snprintf(text + written, sizeof text - size_t(written), "%s keys", menu_key_name(BUTTON_START));
    else
      std::snprintf(text + written, sizeof text - size_t(written), "a-z jump");
  }
  ui_draw_text(LIST_X, HINT_Y, ui_fit_text(text, SCREEN_COLUMNS).c_str(), ui_map_rgb(COLOUR_GREEN));
}

void draw_requester() {
  ui_draw_help_background();
  draw_title();
  draw_hints();
  draw_comment();
  ui_restore_rect(0, LIST_Y, SCREEN_WIDTH, LIST_AREA_HEIGHT);
  if (requester.preview.thumbnail) ui_blit_image(THUMBNAIL_X, THUMBNAIL_Y, slots_preview_image());
  for (int row = 0; row < REQUESTER_ROWS; ++row) {
    const int index = requester.first_row + row;
    if (index >= listing_size()) break;
    const int y = LIST_Y + ROW_HEIGHT * row;
    const int columns = name_columns(y);
    std::string text = ui_fit_text(requester.listing[static_cast<size_t>(index)].name, columns);
    text.resize(size_t(columns), ' ');  // covers a longer name drawn there before
    const UiColour colour = index == requester_cursor ? COLOUR_SELECTED : COLOUR_ITEM;
    ui_draw_text(LIST_X, y, text.c_str(), ui_map_rgb(colour));
  }
  if (requester.keyboard) {
    vkbd_move(0, KEYBOARD_DY);
    vkbd_draw(session().settings.keyboard_see_through);
  }
  if (requester.asking_delete) {
    ui_draw_text(PROMPT_X, PROMPT_Y, "Delete a file", ui_map_rgb(COLOUR_RED));
    ui_draw_text(CONFIRM_X, CONFIRM_Y, menu_confirm_prompt(), ui_map_rgb(COLOUR_RED));
  }
}

void go_up() {
  std::string folder = requester.directory;
  if (folder == ROOT_FOLDER || folder.size() < 2) return;
  const size_t slash = folder.rfind('/', folder.size() - 2);
  if (slash == std::string::npos) return;
  const std::string left = folder.substr(slash + 1);  // "games/" of "./roms/games/"
  folder.erase(slash + 1);
  show(folder);
  requester_cursor = 0;
  requester.first_row = 0;
  for (int i = 0; i < listing_size(); ++i) {
    const ListingEntry& entry = requester.listing[static_cast<size_t>(i)];
    if (entry.directory && entry.name == left) {
      requester_cursor = i;
      requester.first_row = i - RETURN_ROW;  // follow_highlight keeps it inside the listing
      break;
    }
  }
}

Outcome choose() {
  const ListingEntry* entry = highlighted();
  if (!entry) return Outcome::Stay;
  if (entry->directory && entry->name == PARENT_ENTRY) {
    go_up();
    return Outcome::Stay;
  }
  std::string path;
  if (!join(path, requester.directory, entry->name)) {
    menu_show_message(file_requester_draw, PROMPT_X, PROMPT_Y, "Name too long !", COLOUR_RED);
    return Outcome::Stay;
  }
  if (entry->directory) {
    show(path);
    requester_cursor = 0;
    requester.first_row = 0;
    return Outcome::Stay;
  }
  requester.picked = path;
  *requester.start_folder = requester.directory;
  return Outcome::Picked;
}

// The question is drawn over the list from the next drawing on; the press
// that answers it comes once the buttons have been let go.
void ask_delete() {
  const ListingEntry* entry = highlighted();
  if (!entry || entry->directory) return;
  requester.asking_delete = true;
  menu_await_release();
}

// The press that answers "Delete a file": B deletes the highlighted file.
void answer_delete(uint32_t buttons) {
  requester.asking_delete = false;
  menu_await_release();
  if (!(buttons & BUTTON_B)) return;
  const ListingEntry* entry = highlighted();
  if (!entry || entry->directory) return;
  std::string path;
  if (!join(path, requester.directory, entry->name)) return;
  requester.listing.erase(requester.listing.begin() + requester_cursor);
  // unlink rather than remove: remove would also take an empty folder that
  // took the file's name since the listing was read.
  unlink(path.c_str());
  *requester.start_folder = requester.directory;
}

void move_highlight(int step) {
  requester_cursor += step;
  requester.search.active = false;
}

// The first matching rule of the buttons.
Outcome act(uint32_t buttons) {
  if (buttons & BUTTON_START) {
    requester.keyboard = true;
    return Outcome::Stay;
  }
  if (buttons & (BUTTON_A | BUTTON_B)) {
    requester.search.active = false;
    return choose();
  }
  if (buttons & BUTTON_X) {
    requester.search.active = false;
    go_up();
    return Outcome::Stay;
  }
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return Outcome::Left;
  if (buttons & BUTTON_UP)
    move_highlight(-1);
  else if (buttons & BUTTON_DOWN)
    move_highlight(+1);
  else if (buttons == BUTTON_LEFT)
    move_highlight(-PAGE_STEP);
  else if (buttons == BUTTON_RIGHT)
    move_highlight(+PAGE_STEP);
  else if (buttons & BUTTON_RTRIGGER) {
    requester.search.active = false;
    ask_delete();
  }
  return Outcome::Stay;
}

int capital(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool starts_with_letter(int index, int letter) {
  const std::string& name = requester.listing[static_cast<size_t>(index)].name;
  return !name.empty() && capital(static_cast<unsigned char>(name[0])) == letter;
}

// Repeating a letter steps through the entries that start with it, then
// starts again at the first one.
void letter_search(int typed) {
  LetterSearch& search = requester.search;
  const int letter = capital(typed);
  int found = -1;
  if (search.active && letter == search.letter && search.match >= 0) {
    const int next = search.match + 1;
    if (next < listing_size() && starts_with_letter(next, letter)) found = next;
  }
  for (int i = 0; found < 0 && i < listing_size(); ++i)
    if (starts_with_letter(i, letter)) found = i;
  search.letter = letter;
  search.match = found;
  search.active = true;
  if (found >= 0) requester_cursor = found;
}

Outcome keyboard_input(const ButtonState& state) {
  const int code = vkbd_input(state);
  if (code == VKBD_SELECT || code == VKBD_START) {
    menu_await_release();
    requester.keyboard = false;
  } else if (code > ' ') {
    letter_search(code);
  } else if (code == ' ') {
    return act(BUTTON_B);
  }
  return Outcome::Stay;
}

int load_picked(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  auto readable = [&]() {
    FILE* file = FileIo::openForReading(path, true);
    if (file) std::fclose(file);
    return file != nullptr;
  };
  switch (file_kind_of(path)) {
    // An archive picked for a profile holds nothing that kind can load.
    case FILE_KIND_ARCHIVE: return 1;
    case FILE_KIND_KEYBOARD: return load_keyboard_file(path.c_str()) ? 1 : -1;
    case FILE_KIND_JOYSTICK: return load_joystick_file(path.c_str()) ? 1 : -1;
    // These two readers report nothing; an unreadable file must not empty
    // the cheat table on its way to failing.
    case FILE_KIND_CHEAT:
      if (!readable()) return -1;
      load_cheat_file(path.c_str());
      return 1;
    case FILE_KIND_SETTINGS:
      if (!readable()) return -1;
      load_settings_file(path.c_str());
      return 1;
    default: return -1;
  }
}

}  // namespace

void file_requester_draw() {
  refresh_preview();
  draw_requester();
}

MenuStep file_requester_step(const ButtonState& state) {
  if (requester.asking_delete) {
    // Only a press answers: a release or a key that is no button is no answer.
    if (state.mask != 0 || state.typed) answer_delete(state.mask);
    return MenuStep::Stay;
  }
  Outcome outcome = Outcome::Stay;
  if (requester.keyboard)
    outcome = keyboard_input(state);
  else if (state.typed > ' ' && state.typed < TYPED_DELETE)
    letter_search(state.typed);  // a desktop keyboard's letter jumps as the virtual keyboard's does
  else
    outcome = act(state.mask);
  if (outcome == Outcome::Picked) requester.was_picked = true;
  if (outcome != Outcome::Stay) return MenuStep::Leave;
  follow_highlight();
  return MenuStep::Stay;
}

namespace {

void requester_leave() {
  requester.start_folder = nullptr;
  if (requester.release_on_leave) menu_await_release();
  requester.load_result = 0;
  if (!requester.load_on_leave || !requester.was_picked) return;
  // The file is loaded here: it is no pick for any screen to take.
  requester.was_picked = false;
  requester.load_result = load_picked(requester.picked);
}

const MenuScreen REQUESTER_SCREEN = {MenuReading::Changes, file_requester_draw, file_requester_step,
                                     requester_leave};

bool browser_open(FileKind kind, std::string& directory, bool release_on_leave, bool load_on_leave) {
  build_thumbnail_list();
  build_comment_index();
  requester.kind = kind;
  std::string folder = directory.empty() ? std::string(ROOT_FOLDER) : directory;
  if (folder.back() != '/') folder.push_back('/');
  if (folder.size() > PATH_MAX_LENGTH) folder = ROOT_FOLDER;
  show(folder);
  requester.first_row = 0;
  requester.search = LetterSearch{};
  requester.keyboard = false;
  requester.preview = Preview{};
  requester.start_folder = &directory;
  requester.picked.clear();
  requester.was_picked = false;
  requester.release_on_leave = release_on_leave;
  requester.load_on_leave = load_on_leave;
  requester.load_result = 0;
  requester.asking_delete = false;
  for (int i = 0; i < listing_size() && !requester.highlight_name.empty(); ++i)
    if (requester.listing[size_t(i)].name == requester.highlight_name) requester_cursor = i;
  requester.highlight_name.clear();
  if (requester_cursor < 0 || requester_cursor >= listing_size()) requester_cursor = 0;
  follow_highlight();
  if (menu_open(REQUESTER_SCREEN)) return true;
  requester.start_folder = nullptr;
  return false;
}

// Opens the requester for the player in the kind's own start folder.
// A game loaded since the cartridges' requester last opened (from the
// command line, the recent list or another folder) moves it to that game's
// folder, on that game; otherwise it opens where the player left it.
void follow_recent_game() {
  const std::vector<std::string> games = recent_games();
  if (games.empty() || games.front() == requester.recent_seen) return;
  requester.recent_seen = games.front();
  const size_t slash = games.front().rfind('/');
  const std::string folder = games.front().substr(0, slash + 1);
  std::string& start = requester.start[FILE_KIND_CARTRIDGE];
  char resolved[PATH_MAX];
  // The same folder keeps the name it is shown by ("./roms/").
  if (realpath(start.c_str(), resolved) && std::string(resolved) + "/" == folder) return;
  start = folder;
  requester.highlight_name = games.front().substr(slash + 1);
}

bool open_for_player(FileKind kind, bool load_on_leave) {
  if (!is_asked_kind(kind)) return false;
  start_folders_once();
  if (kind == FILE_KIND_CARTRIDGE) follow_recent_game();
  menu_await_release();
  return browser_open(kind, requester.start[kind], true, load_on_leave);
}

}  // namespace

bool file_browser_open(FileKind kind, std::string& directory) {
  requester.was_picked = false;
  return browser_open(kind, directory, false, false);
}

bool file_requester_open_pick(FileKind kind) { return open_for_player(kind, false); }

bool file_requester_open_load(FileKind kind) {
  requester.load_result = 0;
  if (kind == FILE_KIND_CARTRIDGE) return false;  // a cartridge is the application's to load
  return open_for_player(kind, true);
}

bool file_requester_take_pick(std::string& picked) {
  if (!requester.was_picked) return false;
  requester.was_picked = false;
  picked = requester.picked;
  return true;
}

int file_requester_load_result() { return requester.load_result; }

std::string file_requester_start_directory(FileKind kind) {
  if (!is_asked_kind(kind)) return "";
  start_folders_once();
  return requester.start[kind];
}

void file_requester_reset() {
  requester = RequesterState{};
  requester_cursor = 0;
}
