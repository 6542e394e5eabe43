// KeyboardMenu: the three mapping tables edited per button and the skin
// choice, on working tables applied with SELECT and thrown away with Y; its
// "Desktop Keys" entry opens the page of the keys and pad buttons that press
// the handheld's buttons.
#pragma once
#include "Input.h"
#include "Menu.h"

constexpr int KEYBOARD_MENU_ITEM_COUNT = 23;

// The highlighted entry and the table the menu shows, kept for the run
// ("Load Keyboard" and the standard table at first).
extern int keyboard_menu_item;
extern KeymapLayer keyboard_menu_layer;

// Opens the screen over the open ones (the one loop steps it); false when
// it could not be opened.
bool keyboard_menu_open();
// One accepted reading of the menu's buttons (of the virtual keyboard's, while it is open).
MenuStep keyboard_menu_step(const ButtonState& state);
// Draws it without presenting: the working tables while the menu is open, the
// live ones otherwise.
void keyboard_menu_draw();

// Back to the state at program start (tests).
void keyboard_menu_reset_state();
