// Profiles: the per-game settings, keyboard, joystick and cheat files.
#pragma once

void load_settings_file(const char* path);
int save_settings();
void reset_settings();

int load_keyboard_file(const char* path);
int save_keyboard();

int load_joystick_file(const char* path);
int save_joystick();

void load_cheat_file(const char* path);
int save_cheats();

// Reads the current game's four files in the order start-up uses.
void load_startup_profiles();
// Reads them in the order a cartridge load from the file requester uses.
void load_game_profiles();
