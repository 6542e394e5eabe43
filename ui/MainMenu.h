// MainMenu: the front end's hub, opened at start and with SELECT during play.
#pragma once

constexpr int MAIN_MENU_ITEM_COUNT = 15;

extern int main_menu_item;  // the highlighted entry, kept for the run
extern int selected_slot;   // the slot the menu and the hotkeys use

int main_menu();
void main_menu_draw();
int main_menu_confirm_exit();
void edit_comment();

// Back to the state at program start (tests).
void main_menu_reset_state();
