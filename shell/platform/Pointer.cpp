#include "Pointer.h"

namespace {

struct PointerState {
  PointerReading reading;
  PointerMode mode = PointerMode::Free;
};
PointerState pointer;

void set_button(uint8_t button, bool down) {
  if (button == SDL_BUTTON_LEFT) pointer.reading.left = down;
  if (button == SDL_BUTTON_RIGHT) pointer.reading.right = down;
}

}  // namespace

bool pointer_take_event(const SDL_Event& event) {
  PointerReading& r = pointer.reading;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      r.x = event.motion.x;
      r.y = event.motion.y;
      r.dx += event.motion.xrel;
      r.dy += event.motion.yrel;
      r.moved = true;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      set_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
      return true;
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
}

PointerMode pointer_mode() { return pointer.mode; }

void pointer_reset() {
  if (SDL_GetVideoSurface()) pointer_set_mode(PointerMode::Free);
  pointer = PointerState{};
}
