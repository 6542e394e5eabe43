// Drives the front end's screens as the application's loop does: one pass of
// the screens' runner at a time, on the keys a test has queued.
#pragma once
#include <SDL/SDL.h>

#include "Buttons.h"
#include "Menu.h"

namespace test {

// One pass of the screens' runner and the quit a screen's step asked for,
// carried out as the application does.
inline void stepScreens() {
  menu_step_top();
  if (menu_take_quit()) quit_request();
}

// Whether the runner has put up another message since the one kept in last,
// which it then keeps. The runner sleeps once it has drawn a message, so a
// clock that asks at each sleep can keep the screen as the player saw it.
inline bool newMessage(MenuMessage& last) {
  const MenuMessage* message = menu_message();
  if (!message || (message->shown_ms == last.shown_ms && message->text == last.text)) return false;
  last = *message;
  return true;
}

// Passes until every queued event has been read and the runner is done with
// what they did (a message's second, a release awaited), at most passes.
inline void passUntilRead(int passes = 5000) {
  for (int k = 0; k < passes; ++k) {
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS) <= 0 && !menu_busy()) return;
    stepScreens();
  }
}

// Passes until done() holds, at most passes of them; what done() says then.
template <class Done>
bool passUntil(Done done, int passes = 200) {
  for (int k = 0; k < passes && !done(); ++k) stepScreens();
  return done();
}

// Passes until the screen on top has left, with every screen it opened, and
// the runner is done with the message it left up and the release it awaits.
// A quit closes the screen and every screen it opened. With no screen open,
// only the message and the release.
inline void runTopScreen() {
  const int base = menu_depth() > 0 ? menu_depth() - 1 : 0;
  while (menu_depth() > base || menu_busy()) {
    if (quit_requested()) {
      menu_close_above(base);
      return;
    }
    stepScreens();
  }
}

// A screen's opening (keyboard_menu_open() ...), then its passes until it
// has left; false, with nothing run, when it could not be opened.
inline bool runScreen(bool opened) {
  if (opened) runTopScreen();
  return opened;
}

}  // namespace test
