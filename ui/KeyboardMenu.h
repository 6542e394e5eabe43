// KeyboardMenu: the three mapping tables edited per button, the skin choice,
// and the joystick menu.
#pragma once
#include "Input.h"

constexpr int KEYBOARD_MENU_ITEM_COUNT = 22;
constexpr int JOYSTICK_MENU_ITEM_COUNT = 9;

// The highlighted entries and the table the keyboard menu shows, kept for the
// run ("Load Keyboard", the standard table and "Load joystick" at first).
extern int keyboard_menu_item;
extern KeymapLayer keyboard_menu_layer;
extern int joystick_menu_item;

// Runs the keyboard menu until the player leaves.
void keyboard_menu();
// Draws it without presenting: the working tables while the menu is open, the
// live ones otherwise.
void keyboard_menu_draw();
// Runs the joystick menu until the player leaves; 1.
int joystick_menu();
// Draws it without presenting: the working copy while the menu is open, the
// settings in force otherwise.
void joystick_menu_draw();

// Back to the state at program start (tests).
void keyboard_menu_reset_state();
