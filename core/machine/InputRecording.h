// InputRecording: the held console inputs of every frame, as a text file the
// runner replays frame for frame and the front end records. One line a frame,
// the inputs held during it by name, separated by spaces: "J1_RIGHT J1_FIRE1";
// a frame with nothing held is "-" (an empty line reads the same).
//
// What the ports' devices get that frame follows as NAME=VALUE words, port 1
// as P1_, port 2 as P2_, each written only when it is not the default:
//   P1_DEVICE=StMouse   the player's choice of device from this frame on
//                       (Auto, or a name of CONTROLLER_NAMES without spaces
//                       or dashes), as if chosen just before the frame
//   P1_PADDLES=A,B      the paddles' positions (0-255), held from this frame
//                       on, as a knob stays where it was turned; both start at 0
//   P1_MOTION=DX,DY     mouse, trak-ball or driving steps this frame
//   P1_KEYPAD=KEYS      keypad keys held, of "123456789*0#"
//   P1_GUN=X,Y          the light gun's aim (picture pixel and row; -1 off)
//   P1_TRIGGER          the light gun's trigger held
//   P1_PAD=L+R          the pads' buttons past the fire keys (PAD_BUTTON_NAMES)
// A file of the console inputs alone is a recording of joysticks as before.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Device.h"
#include "Riot.h"

namespace InputRecording {

// A Frame's choice that leaves the port's device as it is.
constexpr uint8_t CHOICE_UNCHANGED = 0xFE;

// The pad buttons by bit, as the P1_PAD word names them.
constexpr int PAD_BUTTON_COUNT = 11;
extern const char* const PAD_BUTTON_NAMES[PAD_BUTTON_COUNT];

// Everything a line holds: the console inputs, each port's device input, and
// a port's device choice where the line makes one (Ports::AUTO, a Controller
// number, or CHOICE_UNCHANGED).
struct Frame {
  MachineInput keys{};
  PortInput ports[2];
  uint8_t choice[2] = {CHOICE_UNCHANGED, CHOICE_UNCHANGED};
};

// Longest recording read: over a week of frames at 60 a second.
constexpr uint64_t MAX_FILE_BYTES = 64u * 1024 * 1024;

// "J1_RIGHT" (or "J1 RIGHT", as the key files write it) to its MachineInput index.
bool parseName(const std::string& name, uint8_t& key);

// One frame's line, without the line feed.
std::string formatLine(const MachineInput& input);
// One frame's line into input (cleared first); false with the reason in error.
// The devices' words are read and checked, and left out of input.
bool parseLine(const std::string& line, MachineInput& input, std::string& error);

// A whole frame's line; paddles are the positions the line before left, which
// the line writes only when they moved.
std::string formatLine(const Frame& frame, const uint8_t (&paddles)[2][2]);
// A whole frame's line into frame: the paddles start where paddles says (the
// line before's) and the rest from the defaults.
bool parseLine(const std::string& line, const uint8_t (&paddles)[2][2], Frame& frame, std::string& error);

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
  // The same with the devices' input, the paddles where the lines before left them.
  Next next(Frame& frame, std::string& error);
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
  uint8_t paddles[2][2] = {};  // the positions the lines so far left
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
  // The same with what the ports' devices were handed; a choice the same as
  // the last one written (Auto at the start) is left out.
  void record(const Frame& frame);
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
  bool write_failed = false;          // a write failed; stop will refuse
  uint8_t paddles[2][2] = {};         // the positions written so far
  uint8_t choices[2] = {0xFF, 0xFF};  // the device choices written so far (Ports::AUTO)
};

}  // namespace InputRecording
