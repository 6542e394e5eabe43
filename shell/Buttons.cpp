#include "Buttons.h"

// Placeholder until the button reader lands.
bool buttons_read(ButtonState& state) { state = ButtonState{}; return false; }
void buttons_wait_press(ButtonState& state) { state = ButtonState{}; }
void buttons_wait_release() {}
void buttons_reset() {}
