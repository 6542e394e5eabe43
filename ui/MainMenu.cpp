#include "MainMenu.h"

// Placeholder until the main menu lands.
int main_menu_item = 6;
int selected_slot = 0;
int main_menu() { return 1; }
void main_menu_draw() {}
int main_menu_confirm_exit() { return 0; }
void edit_comment() {}
void main_menu_reset_state() {}
