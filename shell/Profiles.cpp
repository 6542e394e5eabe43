#include "Profiles.h"

// Placeholder until the profile files land.
void load_settings_file(const char*) {}
int save_settings() { return 1; }
void reset_settings() {}
int load_keyboard_file(const char*) { return 1; }
int save_keyboard() { return 1; }
int load_joystick_file(const char*) { return 1; }
int save_joystick() { return 1; }
void load_cheat_file(const char*) {}
int save_cheats() { return 1; }
void load_startup_profiles() {}
void load_game_profiles() {}
