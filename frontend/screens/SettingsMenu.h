// SettingsMenu: every setting on a working copy, applied with SELECT and
// thrown away with Y. Its rows are the settings table's, in the table's
// order, closed up over the ones this machine does not show; the menu's own
// actions follow them. A list longer than the screen scrolls with the
// highlight.
#pragma once
#include <cstdint>

#include "Menu.h"
#include "Settings.h"

// The menu's actions, after the settings' rows.
enum class SettingsMenuAction { Load, Save, Reset, Back };

// The highlighted item, kept for the run ("Load settings" at first): the
// settings' rows shown count from 0, the actions follow them.
extern int settings_menu_item;
// The item of a setting's row, or -1 when the menu does not show it here.
int settings_menu_item_of(int32_t Settings::*field);
// The item of one of the menu's actions.
int settings_menu_item_of(SettingsMenuAction action);

// Opens the screen over the open ones (the one loop steps it); false when
// it could not be opened.
bool settings_menu_open();
// One accepted reading of the menu's buttons.
MenuStep settings_menu_step(const ButtonState& state);
// Draws the whole menu without presenting it: the working copy while the menu
// is open, the settings in force otherwise.
void settings_menu_draw();
// The settings menu with "Reset Settings !" over it, presented; the settings
// go back to their reset values (and the working copy with them).
void settings_reset_with_message();

// Back to the state at program start (tests).
void settings_menu_reset_state();
// The menu lays out these rows instead of the settings table's until the
// next reset of its state (tests: a table longer than the screen).
void settings_menu_use_rows(const SettingRow* rows, int count);
