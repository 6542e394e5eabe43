// KeyboardMenu: the three mapping tables edited per button, the skin choice,
// and the joystick menu.
#pragma once

void keyboard_menu();
void keyboard_menu_draw();
int joystick_menu();
void joystick_menu_draw();
