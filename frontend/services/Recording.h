// Recording: the player's console inputs and what the ports' devices get
// (mouse, paddles, trak-ball, light gun, keypad, and the choice of device),
// frame by frame, from the main menu's "Record input" to its "Stop
// recording", into the user folder's roms/GAME.input, which the runner
// replays frame for frame:
//   korvaxeon-run GAME.a78 --input roms/GAME.input
// (with --bios 7800.rom when the front end found the boot ROM, and --region
// when the game's Region setting is not auto).
// A replay starts from power-on, so a recording starts with a power cycle, and
// what the file cannot hold ends it, keeping the frames before: another game,
// a reset, a save state loaded, a change of region, the program's end.
#pragma once
#include <string>

#include "InputRecording.h"
#include "Riot.h"

// GAME.input first, then GAME-2.input to GAME-99.input: a recording never
// replaces an earlier one.
constexpr int RECORDING_NAME_COUNT = 99;

// The recordings of one session: the game they are named after, the file of
// the one under way or of the last one, and the recorder, which writes beside
// its target (a temporary in the same folder) until it stops and throws away a recording still going when the
// session ends without stopping it.
struct GameRecording {
  std::string stem;  // empty for the default cartridge
  std::string file;
  InputRecording::Recorder recorder;
  std::string message;  // the line shown over play when one starts (kept for the screen)
};

// The game the recordings are named after: its cartridge's path without the
// extension ("/anywhere/GAME"), whose recordings go to the user folder's
// roms/GAME.input; before any game, or for an empty stem, the default
// cartridge's roms/default.input. A recording under way ends and is kept.
void recording_set_game(const std::string& stem);
// The file the next recording goes to; empty when every name is taken or too long.
std::string recording_next_file();

// Power-cycles the console and starts recording, the file's name shown over
// play for a while; false (and the console left alone) when no file can be made.
bool recording_start();
// Ends the recording; true when its file is complete in place, false when
// none was under way or the file could not be written.
bool recording_stop();
bool recording_active();
// The inputs handed to the frame about to run, while recording, with what the
// ports' devices were handed for it (set before this) and their choice.
void recording_frame(const MachineInput& input);
// The file of the recording under way or of the last one.
const std::string& recording_file();
// That file as the player finds it: inside the user folder, from there
// ("roms/GAME.input"); elsewhere, the whole path.
std::string recording_shown_name();
// The session's recorder, as it stands (tests look at its temporary).
const InputRecording::Recorder& recording_recorder();
