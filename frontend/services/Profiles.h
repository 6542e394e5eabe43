// Profiles: the per-game settings, keyboard, joystick and cheat files.
//
// Settings, keyboard and joystick files are lines of key=number; keys are
// compared without regard to letter case. Values outside the menus' ranges
// are held to them on reading where an odd value would do harm (the auto-fire
// period, the frame skip, the speed limiter, the render mode, the key codes);
// the switches and the clock are stored as read. Keys no setting has (such as
// those of settings since retired) are passed over; a line that is no
// key=number, blank line or '#' comment is named on stderr and skipped.
//
// The settings file of no game ("default") is the player's: saving with a
// game loaded writes the player's settings there and the game's own ones (the
// ports' devices, the region) to the game's file. A game's file from before
// holds every setting, and is read whole as before.
#pragma once

// The longest line a reader takes; the rest of a longer line is skipped.
constexpr int PROFILE_LINE_MAX = 511;

void load_settings_file(const char* path);
bool save_settings();
void reset_settings();

bool load_keyboard_file(const char* path);
bool save_keyboard();

bool load_joystick_file(const char* path);
bool save_joystick();

// The desktop key and the gamepad button of each handheld button, kept in
// the user folder's own file as key_<BUTTON>=<key symbol> and
// pad_<BUTTON>=<pad button, -1 for none>, the play keys as play_<Name>= and
// each extra key set as extra_key_<BUTTON>=, extra_play_<Name>= or
// extra_switch_<Name>= (Select, Reset, Pause, LeftDiff, RightDiff); an extra
// another action's own key has is refused. What the file leaves out, or gives
// a value no key or button has, keeps its default. True when read or written.
bool load_desktop_keys_file(const char* path);
bool save_desktop_keys();
// Reads the user folder's file when there is one (start-up).
void load_desktop_keys();

void load_cheat_file(const char* path);
bool save_cheats();

// Reads the current game's four files in the order start-up uses.
void load_startup_profiles();
// Reads them in the order a cartridge load from the file requester uses.
void load_game_profiles();
