// DesktopKeysMenu: the "Desktop keys" page of the keyboard menu. Each handheld
// button shows the desktop key and the gamepad button that press it; choosing
// a row takes the next key or pad button pressed for it, LEFT and RIGHT step
// its pad button. The choice is kept in the user folder's own file, written
// when the page is left after a change. The key maps of console functions
// work on the handheld buttons, so they keep working whatever keys press them.
// Every row can also take an extra key besides its own: X on a row takes the
// next key as the extra, the row's own key clears it. L and R turn to the
// second page, the play keys and the console switches: there B takes a play
// key's own key, and a switch's extra (its own key is fixed). The handheld
// reads its own keys, so there the page shows and takes only the pad
// buttons, without the second page.
#pragma once
#include "Buttons.h"
#include "Menu.h"

// Rows: the twelve buttons, then "Reset Keys" and "Back to Menu"; on the
// second page the four play keys and five switches before those two.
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
