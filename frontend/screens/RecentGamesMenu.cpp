#include "RecentGamesMenu.h"

#include <cstdio>
#include <vector>

#include "RecentGames.h"
#include "Toolkit.h"

int recent_games_menu_item = 0;

namespace {

constexpr int LABEL_X = 10;
constexpr int TITLE_Y = 5;
constexpr int FIRST_ROW_Y = 25;
constexpr int ROW_HEIGHT = 10;
constexpr int NAME_COLUMNS = 48;  // "10  " before the name
constexpr int FOLDER_Y = 200;     // the highlighted game's folder, under the list
constexpr int HINT_Y = 220;
constexpr int SCREEN_COLUMNS = 52;

struct RecentGamesMenuState {
  std::vector<std::string> games;  // read as the list opens: a file gone since is not offered
  std::string picked;
  bool was_picked = false;
};
RecentGamesMenuState recent;

int game_count() { return static_cast<int>(recent.games.size()); }

std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A long folder keeps its end, which tells the games' folders apart.
std::string folder_text(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/') + 1);
  if (static_cast<int>(folder.size()) <= SCREEN_COLUMNS) return folder;
  return UI_ELLIPSIS + folder.substr(folder.size() - size_t(SCREEN_COLUMNS) + (sizeof UI_ELLIPSIS - 1));
}

void draw_hints() {
  char text[80];
  std::snprintf(text, sizeof text, "%s load   %s back", menu_key_name(BUTTON_B),
                menu_key_name(BUTTON_SELECT));
  ui_draw_text(LABEL_X, HINT_Y, ui_fit_text(text, SCREEN_COLUMNS).c_str(), ui_map_rgb(COLOUR_GREEN));
}

}  // namespace

void recent_games_menu_draw() {
  ui_draw_help_background();
  ui_draw_text(LABEL_X, TITLE_Y, "Recent games", ui_map_rgb(COLOUR_GREEN));
  if (recent.games.empty()) ui_draw_text(LABEL_X, FIRST_ROW_Y, "No game loaded yet", ui_map_rgb(COLOUR_ITEM));
  for (int k = 0; k < game_count(); ++k) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d  ", k + 1);
    const std::string text = number + ui_fit_text(file_name(recent.games[size_t(k)]), NAME_COLUMNS);
    const UiColour colour = k == recent_games_menu_item ? COLOUR_SELECTED : COLOUR_ITEM;
    ui_draw_text(LABEL_X, FIRST_ROW_Y + ROW_HEIGHT * k, text.c_str(), ui_map_rgb(colour));
  }
  if (recent_games_menu_item < game_count())
    ui_draw_text(LABEL_X, FOLDER_Y, folder_text(recent.games[size_t(recent_games_menu_item)]).c_str(),
                 ui_map_rgb(COLOUR_WHITE));
  draw_hints();
}

MenuStep recent_games_menu_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  if (buttons & (BUTTON_A | BUTTON_B)) {
    if (recent.games.empty()) return MenuStep::Stay;
    recent.picked = recent.games[size_t(recent_games_menu_item)];
    recent.was_picked = true;
    return MenuStep::Leave;
  }
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return MenuStep::Leave;
  if (game_count() > 0) menu_move_highlight(buttons, recent_games_menu_item, game_count());
  return MenuStep::Stay;
}

namespace {
const MenuScreen RECENT_GAMES_SCREEN = {MenuReading::Presses, recent_games_menu_draw, recent_games_menu_step};
}  // namespace

bool recent_games_menu_open() {
  recent.games = recent_games();
  recent.picked.clear();
  recent.was_picked = false;
  recent_games_menu_item = 0;  // the order changes with every game loaded
  // The press that opened the list is not taken as a choice in it.
  menu_await_release();
  return menu_open(RECENT_GAMES_SCREEN);
}

bool recent_games_menu_take_pick(std::string& picked) {
  if (!recent.was_picked) return false;
  recent.was_picked = false;
  picked = recent.picked;
  return true;
}

void recent_games_menu_reset_state() {
  recent_games_menu_item = 0;
  recent = RecentGamesMenuState{};
}
