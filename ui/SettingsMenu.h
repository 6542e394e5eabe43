// SettingsMenu: every setting on a working copy, applied with SELECT and
// thrown away with Y.
#pragma once
#include "Menu.h"

constexpr int SETTINGS_MENU_ITEM_COUNT = 20;

// The highlighted entry, kept for the run ("Load settings" at first).
extern int settings_menu_item;

// Opens the screen over the open ones (the one loop steps it); false when
// it could not be opened.
bool settings_menu_open();
// Runs the menu until the player leaves.
void settings_menu();
// One accepted reading of the menu's buttons.
MenuStep settings_menu_step(const ButtonState& state);
// Draws the whole menu without presenting it: the working copy while the menu
// is open, the settings in force otherwise.
void settings_menu_draw();
// The settings menu with "Reset Settings !" over it, presented; the settings
// go back to their reset values (and the working copy with them) and the
// program waits one second.
void settings_reset_with_message();

// Back to the state at program start (tests).
void settings_menu_reset_state();
