#include "InputRecording.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileIo.h"
#include "Maria.h"
#include "Ports.h"

namespace InputRecording {

static_assert(Ports::AUTO == 0xFF, "the recorder starts from the choice Auto");

const char* const PAD_BUTTON_NAMES[PAD_BUTTON_COUNT] = {"A", "B", "C",     "X",      "Y",   "Z",
                                                        "L", "R", "START", "SELECT", "MODE"};

bool parseName(const std::string& name, uint8_t& key) {
  std::string spaced = name;
  for (char& c : spaced)
    if (c == '_') c = ' ';
  for (int i = 0; i < MACHINE_KEY_COUNT; ++i) {
    if (spaced == MACHINE_KEY_NAMES[i]) {
      key = uint8_t(i);
      return true;
    }
  }
  return false;
}

std::string formatLine(const MachineInput& input) {
  std::string line;
  for (int i = 0; i < MACHINE_KEY_COUNT; ++i) {
    if (!input[i]) continue;
    if (!line.empty()) line += ' ';
    for (const char* c = MACHINE_KEY_NAMES[i]; *c; ++c) line += *c == ' ' ? '_' : *c;
  }
  return line.empty() ? "-" : line;
}

namespace {

// "StMouse": a device's name as one word, which Devices::parseChoice reads back.
std::string choiceWord(uint8_t choice) {
  if (choice >= CONTROLLER_COUNT) return AUTO_NAME;
  std::string word;
  for (const char* c = CONTROLLER_NAMES[choice]; *c; ++c)
    if (*c != ' ' && *c != '-') word += *c;
  return word;
}

void addWord(std::string& line, int port, const char* name, const std::string& value) {
  line += line.empty() ? "" : " ";
  line += port == 0 ? "P1_" : "P2_";
  line += name;
  if (!value.empty()) line += "=" + value;
}

std::string pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

}  // namespace

std::string formatLine(const Frame& frame, const uint8_t (&paddles)[2][2]) {
  std::string line = formatLine(frame.keys);
  if (line == "-") line.clear();
  for (int port = 0; port < 2; ++port) {
    const PortInput& in = frame.ports[port];
    if (frame.choice[port] != CHOICE_UNCHANGED) addWord(line, port, "DEVICE", choiceWord(frame.choice[port]));
    if (in.paddle[0] != paddles[port][0] || in.paddle[1] != paddles[port][1])
      addWord(line, port, "PADDLES", pair(in.paddle[0], in.paddle[1]));
    if (in.motion_x || in.motion_y) addWord(line, port, "MOTION", pair(in.motion_x, in.motion_y));
    if (in.keypad) {
      std::string keys;
      for (int k = 0; k < KEYPAD_KEY_COUNT; ++k)
        if (in.keypad & (1u << k)) keys += KEYPAD_KEY_NAMES[k];
      addWord(line, port, "KEYPAD", keys);
    }
    if (in.gun_x != -1 || in.gun_y != -1) addWord(line, port, "GUN", pair(in.gun_x, in.gun_y));
    if (in.gun_trigger) addWord(line, port, "TRIGGER", "");
    if (in.pad_buttons) {
      std::string buttons;
      for (int b = 0; b < PAD_BUTTON_COUNT; ++b)
        if (in.pad_buttons & (1u << b))
          buttons += (buttons.empty() ? "" : "+") + std::string(PAD_BUTTON_NAMES[b]);
      addWord(line, port, "PAD", buttons);
    }
  }
  return line.empty() ? "-" : line;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A word as a terminal shows it safely: control bytes (an escape sequence,
// a NUL) and bytes past ASCII as \xNN, so that a message never drives the
// terminal or ends early.
std::string shown(const char* word, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c >= 0x20 && c < 0x7F) {
      text += char(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

// A decimal number from min to max, nothing else.
bool parseNumber(const std::string& text, long min, long max, long& value) {
  if (text.empty() || text.size() > 7) return false;
  const size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return value >= min && value <= max;
}

// "A,B", each from min to max.
bool parsePair(const std::string& text, long min, long max, long& a, long& b) {
  const size_t comma = text.find(',');
  return comma != std::string::npos && parseNumber(text.substr(0, comma), min, max, a) &&
         parseNumber(text.substr(comma + 1), min, max, b);
}

// One of the devices' words ("P1_MOTION=3,-2") into its port's input; false
// when it is none or its value does not read.
bool parseDeviceWord(const std::string& word, Frame& frame) {
  if (word.size() < 4 || word[0] != 'P' || (word[1] != '1' && word[1] != '2') || word[2] != '_') return false;
  const int port = word[1] - '1';
  PortInput& in = frame.ports[port];
  const size_t equals = word.find('=');
  const std::string name = word.substr(3, equals == std::string::npos ? std::string::npos : equals - 3);
  const bool valued = equals != std::string::npos;
  const std::string value = valued ? word.substr(equals + 1) : std::string();
  long a = 0, b = 0;
  if (name == "TRIGGER") {
    in.gun_trigger = true;
    return !valued;
  }
  if (!valued || value.empty()) return false;
  if (name == "DEVICE") return Devices::parseChoice(value, Ports::AUTO, frame.choice[port]);
  if (name == "PADDLES") {
    if (!parsePair(value, 0, 255, a, b)) return false;
    in.paddle[0] = uint8_t(a);
    in.paddle[1] = uint8_t(b);
    return true;
  }
  if (name == "MOTION" || name == "GUN") {
    const bool gun = name == "GUN";
    if (!parsePair(value, gun ? -1 : INT16_MIN, gun ? FRAME_BUFFER_COLUMNS - 1 : INT16_MAX, a, b) ||
        (gun && b >= FRAME_BUFFER_ROWS))
      return false;
    (gun ? in.gun_x : in.motion_x) = int16_t(a);
    (gun ? in.gun_y : in.motion_y) = int16_t(b);
    return true;
  }
  if (name == "KEYPAD") {
    for (char c : value) {
      const char* key = c ? std::strchr(KEYPAD_KEY_NAMES, c) : nullptr;
      if (!key) return false;
      in.keypad = uint16_t(in.keypad | 1u << (key - KEYPAD_KEY_NAMES));
    }
    return true;
  }
  if (name == "PAD") {
    for (size_t at = 0; at <= value.size();) {
      size_t plus = value.find('+', at);
      if (plus == std::string::npos) plus = value.size();
      const std::string button = value.substr(at, plus - at);
      int bit = 0;
      while (bit < PAD_BUTTON_COUNT && button != PAD_BUTTON_NAMES[bit]) ++bit;
      if (bit == PAD_BUTTON_COUNT) return false;
      in.pad_buttons = uint16_t(in.pad_buttons | 1u << bit);
      at = plus + 1;
    }
    return true;
  }
  return false;
}

// The line's words, split at blanks only: a NUL is part of its word.
bool parseText(const char* line, size_t length, const uint8_t (&paddles)[2][2], Frame& frame,
               std::string& error) {
  frame = Frame{};
  for (int port = 0; port < 2; ++port)
    for (int k = 0; k < 2; ++k) frame.ports[port].paddle[k] = paddles[port][k];
  for (size_t i = 0; i < length;) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < length && !isBlank(line[end])) ++end;
    const std::string word(line + i, end - i);
    i = end;
    if (word == "-") continue;
    uint8_t key = 0;
    if (word.find('\0') != std::string::npos) {
      error = "unknown input " + shown(word.data(), word.size());
      return false;
    }
    if (parseName(word, key)) {
      frame.keys[key] = 1;
      continue;
    }
    if (!parseDeviceWord(word, frame)) {
      error = (word.find('=') != std::string::npos ? "bad device input " : "unknown input ") +
              shown(word.data(), word.size());
      return false;
    }
  }
  return true;
}

constexpr uint8_t NO_PADDLES[2][2] = {};

}  // namespace

bool parseLine(const std::string& line, MachineInput& input, std::string& error) {
  Frame frame;
  const bool parsed = parseText(line.data(), line.size(), NO_PADDLES, frame, error);
  input = frame.keys;
  return parsed;
}

bool parseLine(const std::string& line, const uint8_t (&paddles)[2][2], Frame& frame, std::string& error) {
  return parseText(line.data(), line.size(), paddles, frame, error);
}

bool load(const std::string& path, std::vector<MachineInput>& frames, std::string& error) {
  frames.clear();
  Reader reader;
  if (!reader.open(path, error)) return false;
  MachineInput input;
  for (;;) {
    switch (reader.next(input, error)) {
      case Reader::Next::Frame: frames.push_back(input); continue;
      case Reader::Next::End: return true;
      case Reader::Next::Bad: frames.clear(); return false;
    }
  }
}

namespace {
constexpr size_t READ_BUFFER_BYTES = 64 * 1024;
}

Reader::~Reader() { close(); }

bool Reader::open(const std::string& path, std::string& error) {
  close();
  FileIo::ReadResult why = FileIo::ReadResult::Ok;
  file = FileIo::openForReading(path, false, &why);
  if (!file) {
    error = "can't read it";
    return false;
  }
  // Too large a file is refused before its first frame is played.
  const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    close();
    error = "can't read it";
    return false;
  }
  if (uint64_t(size) > MAX_FILE_BYTES) {
    close();
    error = "too large";
    return false;
  }
  buffer.resize(READ_BUFFER_BYTES);
  return true;
}

void Reader::close() {
  if (file) std::fclose(file);
  file = nullptr;
  position = filled = 0;
  bytes_read = 0;
  number = 0;
  failed = false;
  for (auto& port : paddles) port[0] = port[1] = 0;
}

int Reader::nextByte() {
  if (position == filled) {
    if (!file || failed) return -1;
    filled = std::fread(buffer.data(), 1, buffer.size(), file);
    position = 0;
    bytes_read += filled;
    if (std::ferror(file) || bytes_read > MAX_FILE_BYTES) failed = true;
    if (filled == 0 || failed) return -1;
  }
  return static_cast<unsigned char>(buffer[position++]);
}

Reader::Next Reader::next(MachineInput& input, std::string& error) {
  Frame frame;
  const Next next_frame = next(frame, error);
  input = frame.keys;
  return next_frame;
}

Reader::Next Reader::next(Frame& frame, std::string& error) {
  frame = Frame{};
  if (!file) {
    error = "can't read it";
    return Next::Bad;
  }
  line.clear();
  int c = nextByte();
  if (c < 0 && !failed) return Next::End;  // a last line ends with its line feed or the file
  ++number;
  bool tooLong = false;
  for (; c >= 0 && c != '\n'; c = nextByte()) {
    if (line.size() < MAX_LINE_BYTES)
      line += char(c);
    else
      tooLong = true;
  }
  if (failed) {
    // A file that grows past the limit while it is read, or a read error.
    error = bytes_read > MAX_FILE_BYTES ? "too large" : "can't read it";
    return Next::Bad;
  }
  if (tooLong) {
    error = "line " + std::to_string(number) + ": longer than " + std::to_string(MAX_LINE_BYTES) + " bytes";
    return Next::Bad;
  }
  if (!parseText(line.data(), line.size(), paddles, frame, error)) {
    error = "line " + std::to_string(number) + ": " + error;
    return Next::Bad;
  }
  for (int port = 0; port < 2; ++port)
    for (int k = 0; k < 2; ++k) paddles[port][k] = frame.ports[port].paddle[k];
  return Next::Frame;
}

Recorder::~Recorder() { discard(); }

bool Recorder::start(const std::string& path) {
  discard();
  file = FileIo::createTemporaryBeside(path, temporary_path);
  if (!file) return false;
  target_path = path;
  return true;
}

void Recorder::record(const MachineInput& input) {
  Frame frame;
  frame.keys = input;
  record(frame);
}

void Recorder::record(const Frame& frame) {
  if (!file) return;
  Frame written = frame;
  for (int port = 0; port < 2; ++port) {
    if (written.choice[port] == choices[port]) written.choice[port] = CHOICE_UNCHANGED;
    if (written.choice[port] != CHOICE_UNCHANGED) choices[port] = written.choice[port];
  }
  const std::string line = formatLine(written, paddles) + '\n';
  for (int port = 0; port < 2; ++port)
    for (int k = 0; k < 2; ++k) paddles[port][k] = frame.ports[port].paddle[k];
  if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) write_failed = true;
  ++frame_count;
}

bool Recorder::stop() {
  if (!file) return false;
  if (write_failed) {
    discard();
    return false;
  }
  const bool committed = FileIo::commitTemporary(file, temporary_path, target_path);
  forget();
  return committed;
}

void Recorder::discard() {
  if (file) {
    std::fclose(file);
    std::remove(temporary_path.c_str());
  }
  forget();
}

void Recorder::forget() {
  file = nullptr;
  target_path.clear();
  temporary_path.clear();
  frame_count = 0;
  write_failed = false;
  for (auto& port : paddles) port[0] = port[1] = 0;
  choices[0] = choices[1] = Ports::AUTO;
}

}  // namespace InputRecording
