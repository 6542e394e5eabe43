// InputRecording: the held console inputs of every frame, as a text file the
// runner replays frame for frame and the front end records. One line a frame,
// the inputs held during it by name, separated by spaces: "J1_RIGHT J1_FIRE1";
// a frame with nothing held is "-" (an empty line reads the same).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Riot.h"

namespace InputRecording {

// Longest recording read: over a week of frames at 60 a second.
constexpr uint64_t MAX_FILE_BYTES = 64u * 1024 * 1024;

// "J1_RIGHT" (or "J1 RIGHT", as the key files write it) to its MachineInput index.
bool parseName(const std::string& name, uint8_t& key);

// One frame's line, without the line feed.
std::string formatLine(const MachineInput& input);
// One frame's line into input (cleared first); false with the reason in error.
bool parseLine(const std::string& line, MachineInput& input, std::string& error);

// Reads a whole recording; false with "line N: ..." in error, frames emptied.
bool load(const std::string& path, std::vector<MachineInput>& frames, std::string& error);

// Longest line read: every input named, with room to spare for blanks.
constexpr size_t MAX_LINE_BYTES = 4096;

// Reads a recording a frame at a time, so that a long one (a week of
// frames) is never held whole: only the line being read is in memory.
class Reader {
 public:
  enum class Next { Frame, End, Bad };

  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // False with the reason in error ("can't read it", "too large").
  bool open(const std::string& path, std::string& error);
  // The next line's frame into input; Bad with "line N: ..." in error.
  Next next(MachineInput& input, std::string& error);
  void close();

 private:
  // The next byte of the file; -1 at its end or on a failed read (failed set).
  int nextByte();

  FILE* file = nullptr;
  std::vector<char> buffer;  // a stretch of the file
  size_t position = 0, filled = 0;
  uint64_t bytes_read = 0;
  std::string line;   // the line being parsed, reused
  size_t number = 0;  // of the last line read
  bool failed = false;
};

// The recorder: lines go to a temporary beside the target, which replaces the
// target only when stop succeeds, so a recording cut short never leaves half
// a file in place of a good one. A front end holds one.
class Recorder {
 public:
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder();  // discards a recording still going

  bool start(const std::string& path);
  bool recording() const { return file != nullptr; }
  // Appends one frame while recording; nothing otherwise.
  void record(const MachineInput& input);
  // Ends the recording; true when the file is complete in place.
  bool stop();
  // Ends a recording without keeping it.
  void discard();

  const std::string& target() const { return target_path; }
  const std::string& temporary() const { return temporary_path; }
  uint32_t frames() const { return frame_count; }
  bool failed() const { return write_failed; }

 private:
  // Back to the state of a recorder that never started.
  void forget();

  FILE* file = nullptr;
  std::string target_path;
  std::string temporary_path;
  uint32_t frame_count = 0;
  bool write_failed = false;  // a write failed; stop will refuse
};

}  // namespace InputRecording
