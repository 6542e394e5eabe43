#include "Recording.h"

#include "FileIo.h"
#include "Paths.h"
#include "SafeFile.h"
#include "Session.h"
#include "Television.h"

namespace {

const char EXTENSION[] = ".input";
// The default cartridge is one of the shipped files, whose folder may not be
// the player's to write: its recordings go among the player's games.
const char DEFAULT_GAME_STEM[] = "roms/default";

GameRecording& recording() { return session().recording; }

std::string stem_in_use() {
  const std::string& stem = recording().stem;
  return stem.empty() ? user_file(DEFAULT_GAME_STEM) : stem;
}

bool name_for(std::string& path, const std::string& stem, int number) {
  if (number == 1) return format_path(path, "%s%s", stem.c_str(), EXTENSION);
  return format_path(path, "%s-%d%s", stem.c_str(), number, EXTENSION);
}

}  // namespace

void recording_set_game(const std::string& stem) {
  recording_stop();
  recording().stem = stem;
}

std::string recording_next_file() {
  std::string path;
  for (int number = 1; number <= RECORDING_NAME_COUNT; ++number)
    if (name_for(path, stem_in_use(), number) && !file_exists(path)) return path;
  return {};
}

bool recording_start() {
  recording_stop();
  const std::string path = recording_next_file();
  if (path.empty()) return false;
  // A recording cut short by a crash or kill -9 left its temporary beside
  // the game; one still open (locked) by another copy is left alone.
  const size_t slash = path.find_last_of('/');
  FileIo::removeStaleTemporaries(slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash),
                                 false);
  if (!recording().recorder.start(path)) return false;
  recording().file = path;
  television_power_cycle();
  return true;
}

bool recording_stop() {
  InputRecording::Recorder& recorder = recording().recorder;
  return recorder.recording() && recorder.stop();
}

bool recording_active() { return recording().recorder.recording(); }

void recording_frame(const MachineInput& input) { recording().recorder.record(input); }

const std::string& recording_file() { return recording().file; }

const InputRecording::Recorder& recording_recorder() { return recording().recorder; }
