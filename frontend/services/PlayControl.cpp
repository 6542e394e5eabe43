#include "PlayControl.h"

#include "Audio.h"
#include "Console.h"
#include "Recording.h"
#include "Session.h"
#include "Settings.h"

namespace {

constexpr int32_t FAST_FORWARD_MIN = 2;
constexpr int32_t FAST_FORWARD_MAX = 8;

PlayControlState& play() { return session().play; }

// Rewind goes only as far back as its length: the ring, laid out for the
// machine's budget, may hold more.
uint32_t length_in_frames() {
  const int32_t seconds = session().settings.rewind_seconds;
  if (seconds <= 0) return 0;
  return uint32_t(seconds) * session().console().framesPerSecond();
}

// A recording holds the inputs of frames played forwards: a run that went
// back would not replay from it, so rewind waits for the recording to end.
bool rewind_available() { return length_in_frames() > 0 && !recording_active(); }

int32_t fast_forward_speed() {
  const int32_t speed = session().settings.fast_forward_speed;
  return speed < FAST_FORWARD_MIN ? FAST_FORWARD_MIN : speed > FAST_FORWARD_MAX ? FAST_FORWARD_MAX : speed;
}

// The sound ramps down when play leaves its pace and comes back, on time
// and at its pitch, when it returns.
void follow_sound(bool heard) {
  PlayControlState& state = play();
  if (!heard && !state.muted) audio_mute();
  if (heard && state.muted) audio_unmute();
  state.muted = !heard;
}

// The console's state as the ring's newest frame: what a step back of the
// next pass reaches first, within the length.
void keep_frame(Console& console) {
  PlayControlState& state = play();
  const uint32_t length = length_in_frames();
  if (length == 0 || recording_active()) {
    state.ring.reset();  // rewind off: its memory goes back
    state.depth = 0;
    state.ahead = false;
    return;
  }
  const int system = int(console.region.state.system);
  if (state.system_known && state.system != system) play_control_forget();
  state.system_known = true;
  state.system = system;
  if (!state.ring) {
    auto ring = std::make_unique<Rewind>();
    if (!ring->setBudget(REWIND_BUDGET)) return;  // no memory for it: play goes on without
    state.ring = std::move(ring);
  }
  state.ahead = false;
  if (!state.ring->push(console)) {
    state.depth = 0;
    return;
  }
  // The steps back the ring can take, within the length: a frame shown
  // `length` frames back is run from the state one further.
  const uint32_t older = state.ring->frames() - 1;
  state.depth = state.depth + 1 < length + 1 ? state.depth + 1 : length + 1;
  if (state.depth > older) state.depth = older;
}

}  // namespace

void play_control_command(uint32_t key, bool pressed) {
  PlayControlState& state = play();
  state.commands = pressed ? state.commands | key : state.commands & ~key;
}

PlayPass play_control_plan() {
  PlayControlState& state = play();
  const uint32_t held = state.commands | session().input.previous_buttons.play;
  const uint32_t pressed = held & ~state.held_last;
  state.held_last = held;
  if (pressed & PLAY_KEY_PAUSE) state.paused = !state.paused;
  if (pressed & PLAY_KEY_ADVANCE) {
    // Frame advance from play stops on the frame shown; paused, it runs one.
    state.advance = state.paused;
    state.paused = true;
  }
  if (session().settings.fast_forward_toggle && (pressed & PLAY_KEY_FAST_FORWARD))
    state.fast_toggled = !state.fast_toggled;
  const bool fast =
      session().settings.fast_forward_toggle ? state.fast_toggled : (held & PLAY_KEY_FAST_FORWARD) != 0;

  PlayPass pass;
  if ((held & PLAY_KEY_REWIND) && rewind_available()) {
    pass.mode = PlayMode::Rewinding;
    pass.frames = 0;
    pass.rewind = true;
  } else if (state.paused) {
    pass.mode = PlayMode::Paused;
    pass.frames = state.advance ? 1 : 0;
    state.advance = false;
  } else if (fast) {
    pass.mode = PlayMode::FastForward;
    pass.frames = fast_forward_speed();
  }
  // Play goes on from a frame a step back showed: the state it is in is the
  // frame after the ring's newest, and is kept before the next one runs.
  if (!pass.rewind && pass.frames > 0 && state.ahead) keep_frame(session().console());
  pass.sound = pass.mode == PlayMode::Normal;
  state.mode = pass.mode;
  follow_sound(pass.sound);
  return pass;
}

bool play_control_step_back(Console& console) {
  PlayControlState& state = play();
  if (!state.ring || state.depth == 0) return false;
  // The newest state kept is the console's own unless a step back ran the
  // frame after it: then one step reaches the frame before the one shown.
  const int steps = state.ahead ? 1 : 2;
  int taken = 0;
  for (; taken < steps && state.depth > 0; ++taken) {
    if (!state.ring->stepBack(console)) break;  // the console refused it, and is as it was
    --state.depth;
  }
  if (taken == 0) return false;
  // At the oldest frame kept after a single step the frame run from it is
  // the one on the screen: the picture stays, as it should at the end.
  state.ahead = true;
  return true;
}

void play_control_frame_ran(Console& console) {
  ++play().frames_run;
  keep_frame(console);
}

void play_control_forget() {
  PlayControlState& state = play();
  if (state.ring) state.ring->clear();
  state.depth = 0;
  state.ahead = false;
  state.system_known = false;
}

void play_control_stop() {
  PlayControlState& state = play();
  state.paused = false;
  state.fast_toggled = false;
  state.advance = false;
  state.commands = 0;
  state.mode = PlayMode::Normal;
  state.muted = false;  // the menu pauses and resumes the device itself
}

PlayMode play_control_mode() { return play().mode; }

const Rewind* play_control_ring() { return play().ring.get(); }

bool play_control_muted() { return play().muted; }
