// MainMenu: the front end's hub, opened at start and with SELECT during play.
// The application opens it, steps the open screens and closes it once it has
// left; a cartridge picked with "Load Rom" leaves the menu and waits in
// main_menu_take_pick for the application to load.
#pragma once
#include <string>

#include "Menu.h"

constexpr int MAIN_MENU_ITEM_COUNT = 16;

extern int main_menu_item;  // the highlighted entry, kept for the run

// Waits for the buttons to be let go and opens the menu over the open screens;
// false when it could not be opened.
bool main_menu_open();
// Opens it again at once (after a failed load).
bool main_menu_show();
// The path of the cartridge the menu was left with, once; empty when none.
std::string main_menu_take_pick();
// Opens the menu and runs it until the player leaves; the path of a cartridge
// picked to play, or empty.
std::string main_menu_run();
// "File loaded !" or "Can't load file !" over the menu for the picked
// cartridge, and why it failed in the notice; true (the menu is to close)
// when it loaded.
bool main_menu_report_load(bool loaded, const std::string& why = std::string());
// A line of text (why a load failed) shown at the menu's foot until the next press.
void main_menu_set_notice(const std::string& text);
const std::string& main_menu_notice();
void main_menu_close();

void main_menu_draw();
// One accepted reading of the menu's buttons.
MenuStep main_menu_step(const ButtonState& state);
void edit_comment();

// Back to the state at program start (tests).
void main_menu_reset_state();
