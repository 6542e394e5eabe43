// Controllers: the player's side of the console's ports. Every frame of play
// it turns the mouse, the keypad keys, the d-pad and the virtual keyboard
// into what each port's device reads (Ports::setInput), and adds the mouse's
// buttons to the frame's fire keys. It also gives the ports the game's device
// choices from the settings, and tells the window to hold the pointer while a
// trak-ball or a mouse is in use.
//
// The pointer drives one port: the active player's, when its device takes a
// pointer (paddles, trak-ball, mice, light gun), else the other port when
// its device does. Paddles follow the pointer across the window (right lowers
// the position, as turning a paddle clockwise lowers its resistance); trak-ball
// and mice follow its motion, one step a pixel; the light gun aims at the
// picture's pixel under it. The left button is the main fire key (the gun's
// trigger), the right button the second one.
#pragma once
#include <string>

#include "Riot.h"

// A keypad key the virtual keyboard typed, held down for a number of frames
// in one port (the session keeps it): programs scan a keypad one row a
// frame, so a key must outlast a whole scan.
struct TypedKeypadKey {
  int port = -1;
  uint16_t bit = 0;
  int frames_left = 0;
};

// Play starts or resumes: what the mouse did before is forgotten and the window
// holds the pointer when the devices want it.
void controllers_start();
// Play stops for the menus: the pointer is let go.
void controllers_stop();

// Before the frame runs: both ports' device input; frame is the frame's
// console input, to which the mouse's buttons are added.
void controllers_frame(MachineInput& frame);

// A character the virtual keyboard typed during play: true when it is a
// keypad's key (1-9, *, 0, #) and a keypad sits in a port, which then holds it
// down long enough for a program's scan to see it.
bool controllers_type(int typed);

// The ports take the game's device choices from the settings; a port whose
// choice changed gets its new device at once.
void controllers_apply_settings();

// "Port 2: Paddles": the device in use in a port (0 or 1), for the menus.
std::string controllers_summary(int port);

// Back to the state at program start (tests).
void controllers_reset();
