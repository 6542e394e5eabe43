// MainMenu: the front end's hub, opened at start and with SELECT during play.
// The application opens it, steps the open screens and closes it once it has
// left. What only the application does (load the cartridge picked with "Load
// Rom", load or save a slot, reset the console) the menu asks for as an
// action; the application carries it out and hands back the outcome.
#pragma once
#include <string>

#include "Menu.h"

constexpr int MAIN_MENU_ITEM_COUNT = 17;

extern int main_menu_item;  // the highlighted entry, kept for the run

enum class MainMenuAction {
  None,
  LoadGame,        // the cartridge main_menu_picked_game names, as a new game
  LoadSlot,        // selected_slot's state
  SaveSlot,        // into selected_slot
  Reset,           // the console
  DeleteSlot,      // selected_slot's file
  StartRecording,  // power-cycles the console and records the player's inputs
  StopRecording,
  Screenshot,  // of the game, once the menu is out of the picture
  Quit,        // the program
};

// Waits for the buttons to be let go and opens the menu over the open screens;
// false when it could not be opened.
bool main_menu_open();
// Opens it at once, without the wait.
bool main_menu_show();
// The action the menu's last step asked for, once; None when none.
MainMenuAction main_menu_take_action();
// The cartridge picked with "Load Rom".
const std::string& main_menu_picked_game();
// The outcome of the action over the menu ("File loaded !", "Can't save
// file !", "Reset Atari !" ...), with why a cartridge did not load in the
// notice; true when the action ends the visit and the menu is to close.
bool main_menu_action_done(MainMenuAction action, bool done, const std::string& why = std::string());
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
