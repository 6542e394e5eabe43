// PlayControl: how play runs from one pass of the main loop to the next:
// at the console's pace, backwards through its recent past (rewind), several
// frames a pass (fast-forward), or not at all (paused, a frame at a time on
// the frame-advance key). The keys come from the key maps' commands (the
// handheld's shoulder layer) and from the desktop's own play keys; the
// application asks each pass what to run and hands each frame it ran back,
// which the rewind ring keeps.
//
// Rewinding: the ring holds the console's state after each frame played. A
// state has no picture, so a pass steps back and runs the one frame from
// there without keeping it: the picture of the frame stepped back to is
// drawn again. The console is then a frame ahead of the ring's newest state,
// which is pushed as play goes on, so the ring stays unbroken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Rewind.h"

class Console;

// The memory the ring may take on each machine; the rewind setting's length
// (seconds) is how far back it lets the player go within it. A frame's
// difference is some 560 bytes for a busy game and 950 for a heavy one, so
// each holds many times the longest length the setting offers.
constexpr size_t REWIND_BUDGET_DESKTOP = size_t(64) << 20;
constexpr size_t REWIND_BUDGET_HANDHELD = size_t(8) << 20;
#ifdef KORVAXEON_HANDHELD
constexpr size_t REWIND_BUDGET = REWIND_BUDGET_HANDHELD;
constexpr int32_t REWIND_SECONDS_START = 20;
#else
constexpr size_t REWIND_BUDGET = REWIND_BUDGET_DESKTOP;
constexpr int32_t REWIND_SECONDS_START = 60;
#endif
constexpr int32_t REWIND_SECONDS_MAX = 120;

// The play controls as bits: held keys and commands.
enum PlayKey : uint32_t {
  PLAY_KEY_REWIND = 1u << 0,        // held: play runs backwards
  PLAY_KEY_FAST_FORWARD = 1u << 1,  // held (or toggled, as the setting says): several frames a pass
  PLAY_KEY_PAUSE = 1u << 2,         // a press pauses, the next resumes
  PLAY_KEY_ADVANCE = 1u << 3,       // a press runs one frame while paused (and pauses otherwise)
};
constexpr int PLAY_KEY_COUNT = 4;

enum class PlayMode : uint8_t { Normal, Rewinding, FastForward, Paused };

// What one pass of play does, as play_control_plan decides it.
struct PlayPass {
  PlayMode mode = PlayMode::Normal;
  int frames = 1;       // frames to run forwards, the last one shown
  bool rewind = false;  // step back and show that frame first
  bool sound = true;    // the frames' sound is heard
};

// The session keeps it.
struct PlayControlState {
  std::unique_ptr<Rewind> ring;  // made at the first push with rewind on
  uint32_t depth = 0;            // frames a step back may still reach within the length
  bool ahead = false;            // the console is one frame past the ring's newest
  bool system_known = false;
  int system = 0;          // the television system of the frames in the ring
  uint32_t commands = 0;   // play keys held through the key maps
  uint32_t held_last = 0;  // every play key held at the last pass, for the presses
  bool paused = false;
  bool fast_toggled = false;
  bool advance = false;  // one frame is due while paused
  bool muted = false;    // the sound was ramped down for this mode
  PlayMode mode = PlayMode::Normal;
  uint64_t frames_run = 0;  // frames of play run forwards, for the tests and the frame rate
};

// A play-key command of the key maps pressed or let go (the input step).
void play_control_command(uint32_t key, bool pressed);
// The pass's plan from the keys held now (the desktop's play keys, read with
// the buttons, and the commands); the sound ramped down or brought back for it.
PlayPass play_control_plan();
// Steps the console back one frame for a rewinding pass: true when it did,
// and the frame from there is to be run and shown (and not handed back).
bool play_control_step_back(Console& console);
// A frame of play ran forwards: its state goes into the ring.
void play_control_frame_ran(Console& console);
// The frames kept are no longer this game's past (a slot loaded, a reset, a
// new game, another television system): the ring is emptied.
void play_control_forget();
// Back to play at the console's pace, as when the menu opens; the ring stays.
void play_control_stop();
PlayMode play_control_mode();
// The ring, or nullptr before the first frame kept (tests).
const Rewind* play_control_ring();
// Whether the sound is ramped down for the mode.
bool play_control_muted();
