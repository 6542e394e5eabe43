#include "Session.h"

Session::Session() : console_(std::make_unique<Console>()) {}

Session::~Session() {
  for (SaveSlot& slot : slots)
    if (slot.thumbnail) SDL_FreeSurface(slot.thumbnail);
}
