// Pointer: the mouse as the players' devices use it: its place on the screen,
// its motion since the last take and its two buttons; and whether the window
// holds it. The button readings hand every mouse event here, so the pointer
// is current at every reading even while key events wait their turn.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

struct PointerReading {
  int x = -1, y = -1;  // the pointer's last place on the 320x240 screen, outside it over the
                       // window's borders; -1 before it has moved
  int dx = 0, dy = 0;  // motion since the last take, in the window's pixels; + is right and down
  bool moved = false;  // it moved since the last take
  bool left = false;   // the buttons held
  bool right = false;
};

// Takes a mouse motion or button event; false for any other event.
bool pointer_take_event(const SDL_Event& event);
// The reading; the motion is used up by it.
PointerReading pointer_take();
// Motion and buttons seen so far are forgotten (play starts or resumes).
void pointer_forget();

// What the window does with the pointer: Free leaves it and hides the cursor
// (as the program always did), Aim shows the cursor over the picture, Captured
// grabs the pointer into the window with the cursor hidden, so motion keeps
// coming however far the mouse travels.
enum class PointerMode : uint8_t { Free, Aim, Captured };
void pointer_set_mode(PointerMode mode);
PointerMode pointer_mode();

// Back to the state at program start (tests).
void pointer_reset();
