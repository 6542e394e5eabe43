// JoystickMenu: the player the buttons drive, the d-pad swap and auto-fire,
// on a working copy applied with SELECT and thrown away with Y.
#pragma once
#include "Menu.h"

constexpr int JOYSTICK_MENU_ITEM_COUNT = 9;

// The highlighted entry, kept for the run ("Load joystick" at first).
extern int joystick_menu_item;

// Opens the screen over the open ones (the one loop steps it); false when
// it could not be opened.
bool joystick_menu_open();
// One accepted reading of the menu's buttons.
MenuStep joystick_menu_step(const ButtonState& state);
// Draws it without presenting: the working copy while the menu is open, the
// settings in force otherwise.
void joystick_menu_draw();

// Back to the state at program start (tests).
void joystick_menu_reset_state();
