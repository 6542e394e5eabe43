#include "Input.h"

// Placeholder until the input step lands.
const char* const HANDHELD_INPUT_NAMES[HANDHELD_INPUT_COUNT] = {};
const char* const CONSOLE_KEY_NAMES[CONSOLE_KEY_COUNT] = {};
const Keymap keymap_default = {};
Keymap keymap = {};
int32_t keymap_current[HANDHELD_INPUT_COUNT] = {};
bool shift_l = false;
bool shift_r = false;
MachineInput machine_input = {};
void input_frame() {}
bool vkbd_is_open() { return false; }
void keymap_reset_defaults() {}
void keymap_set_hotkeys() {}
int vkbd_char_to_key(int) { return -1; }
void autofire_set_mode(bool) {}
void autofire_set_button(int) {}
void joystick_reset() {}
void input_release_all() {}
void buttons_scan() {}
void key_event(int, bool) {}
void key_apply(int, bool) {}
void hotkey_run(int) {}
void vkbd_step() {}
void input_reset_state() {}
