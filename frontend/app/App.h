// App: start-up, the one main loop (play, or the front end's screens stepped
// one reading at a time, with what the main menu asks for carried out here),
// the cartridge loads of the front end and the process-exit hook.
#pragma once
#include <cstdint>
#include <string>

// A new session in place of the running one, as at program start: every test
// of the front end begins on one no earlier test has played with. The program
// keeps its one session for the whole run.
void app_new_session();

void app_init();
[[noreturn]] void app_run();
[[noreturn]] void main_loop();
// One pass of the main loop: while the front end's screens are open, one
// reading of the buttons for the top one; otherwise app_play_frame. True when
// a frame of play ran.
bool app_step();
// The main menu as the program opens it at start: app_step steps it (and the
// screens it opens) until the player leaves it, then play goes on.
void app_open_main_menu();
// True while the front end's screens have the loop's passes.
bool app_menu_open();
// The input step and what it asks for, then one frame of play (recorded while
// recording) with the ports' devices fed, its sound and its picture; false
// when no frame ran (no game, or the step opened the menu, which the next
// passes step).
bool app_play_frame();
// The one way the program ends once the screen is open: the devices are
// closed, and the exit handler restores the clock and syncs the files.
[[noreturn]] void app_quit(int code);
void exit_handler();

// True when the cartridge loaded and the machine was reset on it.
bool load_cartridge_file(const char* path);
bool load_cartridge_data(const uint8_t* bytes, uint32_t size);

// Loads a cartridge, plain or zipped, as a new game: its name, slots and
// profile files follow it. 1 when loaded, -1 when not (the running game stays).
int load_game_file(const char* path);

// A cartridge to load as a new game once start-up is done (the command line).
void app_set_startup_game(const std::string& path);

// Why the last load_game_file failed, in words for the player.
const std::string& load_game_failure();

// The command line (--help, --version, --log, --home DIR, one cartridge):
// prints and returns the exit code when the program is to end here (0, or 2
// for bad usage, 1 when the user folder cannot be made); otherwise chooses
// and makes the folders, keeps the cartridge and returns -1.
int app_prepare(int argc, char** argv);
// The program: app_prepare, then the loop.
int app_main(int argc, char** argv);
