#include "InputRecording.h"

#include <cstdio>
#include <string>

#include "FileIo.h"

namespace InputRecording {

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

// The line's words, split at blanks only: a NUL is part of its word.
bool parseText(const char* line, size_t length, MachineInput& input, std::string& error) {
  input = MachineInput{};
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
    if (word.find('\0') != std::string::npos || !parseName(word, key)) {
      error = "unknown input " + shown(word.data(), word.size());
      return false;
    }
    input[key] = 1;
  }
  return true;
}

}  // namespace

bool parseLine(const std::string& line, MachineInput& input, std::string& error) {
  return parseText(line.data(), line.size(), input, error);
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
  if (!parseText(line.data(), line.size(), input, error)) {
    error = "line " + std::to_string(number) + ": " + error;
    return Next::Bad;
  }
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
  if (!file) return;
  const std::string line = formatLine(input) + '\n';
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
}

}  // namespace InputRecording
