// RecentGamesMenu: the main menu's list of the games loaded last, newest
// first, as RecentGames keeps them. Choosing one leaves the list with it
// picked, for the main menu to load as it loads a pick of the file requester.
#pragma once
#include <string>

#include "Buttons.h"
#include "Menu.h"

// Opens the list over the open screens; false when no screen can open.
bool recent_games_menu_open();
// The chosen game's path, once: true when the list last closed on a choice.
bool recent_games_menu_take_pick(std::string& picked);

void recent_games_menu_draw();
// One accepted reading of its buttons.
MenuStep recent_games_menu_step(const ButtonState& state);

// The highlighted row; the newest game's as the list opens.
extern int recent_games_menu_item;
// Back to the state at program start (tests).
void recent_games_menu_reset_state();
