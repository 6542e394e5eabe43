#include "Pointer.h"

#include "Screen.h"

namespace {

struct PointerState {
  PointerReading reading;
  PointerMode mode = PointerMode::Free;
  // The window has just taken hold of the pointer: the library measures the
  // first motion after that from wherever it last saw the pointer, which may
  // be far away, so that motion only tells where the pointer is.
  bool settling = false;
};
PointerState pointer;

void set_button(uint8_t button, bool down) {
  if (button == SDL_BUTTON_LEFT) pointer.reading.left = down;
  if (button == SDL_BUTTON_RIGHT) pointer.reading.right = down;
}

// A place in the window as a place on the 320x240 screen it shows scaled
// (up by a whole factor, or down into a small window).
void to_screen(int window_x, int window_y, int& x, int& y) { screen_place_at(window_x, window_y, x, y); }

}  // namespace

bool pointer_take_event(const SDL_Event& event) {
  PointerReading& r = pointer.reading;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // The motion stays in the window's pixels: the mouse's own counts, whatever the scale.
      to_screen(event.motion.x, event.motion.y, r.x, r.y);
      r.moved = true;
      if (pointer.settling) {
        pointer.settling = false;
        return true;
      }
      r.dx += event.motion.xrel;
      r.dy += event.motion.yrel;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: set_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN); return true;
    default: return false;
  }
}

PointerReading pointer_take() {
  PointerReading taken = pointer.reading;
  pointer.reading.dx = pointer.reading.dy = 0;
  pointer.reading.moved = false;
  return taken;
}

void pointer_forget() {
  pointer.reading.dx = pointer.reading.dy = 0;
  pointer.reading.moved = false;
  pointer.reading.left = pointer.reading.right = false;
}

void pointer_set_mode(PointerMode mode) {
  if (mode == pointer.mode) return;
  pointer.mode = mode;
  // Before the screen is open there is no window to hold the pointer.
  if (!SDL_GetVideoSurface()) return;
  SDL_ShowCursor(mode == PointerMode::Aim ? SDL_ENABLE : SDL_DISABLE);
  SDL_WM_GrabInput(mode == PointerMode::Captured ? SDL_GRAB_ON : SDL_GRAB_OFF);
  // A window system without grabs (SDL's dummy driver) sends no such motion.
  pointer.settling = mode == PointerMode::Captured && SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON;
}

PointerMode pointer_mode() { return pointer.mode; }

void pointer_reset() {
  if (SDL_GetVideoSurface()) pointer_set_mode(PointerMode::Free);
  pointer = PointerState{};
}
