#include "KeyCodes.h"

// Placeholder until the key translation lands.
int platform_key_code(const SDL_keysym&) { return -1; }
int handheld_input_of_key_code(int) { return -1; }
