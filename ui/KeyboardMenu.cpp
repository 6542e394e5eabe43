#include "KeyboardMenu.h"

// Placeholder until the keyboard and joystick menus land.
void keyboard_menu() {}
void keyboard_menu_draw() {}
int joystick_menu() { return 1; }
void joystick_menu_draw() {}
