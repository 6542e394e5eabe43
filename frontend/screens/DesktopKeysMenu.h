// DesktopKeysMenu: the "Desktop keys" page of the keyboard menu. Each handheld
// button shows the desktop key and the gamepad button that press it; choosing
// a row takes the next key or pad button pressed for it, LEFT and RIGHT step
// its pad button. The choice is kept in the user folder's own file, written
// when the page is left after a change. The key maps of console functions
// work on the handheld buttons, so they keep working whatever keys press them.
// The handheld reads its own keys, so there the page shows and takes only
// the pad buttons.
#pragma once
#include "Buttons.h"
#include "Menu.h"

// Rows: the twelve buttons, then "Reset Keys" and "Back to Menu".
constexpr int DESKTOP_KEYS_MENU_ITEM_COUNT = 14;

// Opens the screen over the open ones (the one loop steps it); false when
// it could not be opened.
bool desktop_keys_menu_open();
// One accepted reading of the page's buttons.
MenuStep desktop_keys_menu_step(const ButtonState& state);
// Draws it without presenting.
void desktop_keys_menu_draw();

// The highlighted row, kept for the run.
extern int desktop_keys_menu_item;
// Back to the state at program start (tests).
void desktop_keys_menu_reset_state();
