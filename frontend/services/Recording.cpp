#include "Recording.h"

#include "FileIo.h"
#include "Paths.h"
#include "SafeFile.h"
#include "Session.h"
#include "Television.h"
#include "Video.h"

namespace {

const char EXTENSION[] = ".input";
// Recordings go among the player's games in the user folder, named after the
// game, wherever its cartridge was loaded from: the shipped default
// cartridge's folder, or one beside a cartridge elsewhere, may not be the
// player's to write, and the player looks for them in one place.
const char RECORDING_FOLDER[] = "roms/";
const char DEFAULT_GAME[] = "default";

GameRecording& recording() { return session().recording; }

std::string stem_in_use() {
  std::string game = recording().stem;
  const size_t slash = game.rfind('/');
  if (slash != std::string::npos) game.erase(0, slash + 1);
  return user_file(RECORDING_FOLDER + (game.empty() ? std::string(DEFAULT_GAME) : game));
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
  recording().message = "Recording to " + recording_shown_name();
  video_show_message(recording().message.c_str());
  return true;
}

bool recording_stop() {
  InputRecording::Recorder& recorder = recording().recorder;
  if (!recorder.recording()) return false;
  // --log names each recording written, as it does the states.
  const bool kept = recorder.stop();
  const Log& log = session().console().log;
  if (kept)
    log.info("Wrote the input recording " + recording().file + ".");
  else
    log.error("Failed to write the input recording " + recording().file + ".", "Recording");
  return kept;
}

bool recording_active() { return recording().recorder.recording(); }

void recording_frame(const MachineInput& input) {
  InputRecording::Recorder& recorder = recording().recorder;
  if (!recorder.recording()) return;
  // What the ports' devices were handed for the frame and the player's choice
  // of them: a mouse game replays only with its mouse.
  const Ports& ports = session().console().ports;
  InputRecording::Frame frame;
  frame.keys = input;
  for (int port = 0; port < 2; ++port) {
    frame.ports[port] = ports.state.port[port].input;
    frame.choice[port] = ports.override(port);
  }
  recorder.record(frame);
}

const std::string& recording_file() { return recording().file; }

std::string recording_shown_name() {
  const std::string& file = recording().file;
  std::string folder = user_folder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (file.compare(0, folder.size(), folder) == 0) return file.substr(folder.size());
  return file;
}

const InputRecording::Recorder& recording_recorder() { return recording().recorder; }
