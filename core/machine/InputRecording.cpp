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
  std::vector<uint8_t> bytes;
  switch (FileIo::readWholeFile(path, MAX_FILE_BYTES, bytes)) {
    case FileIo::ReadResult::Ok: break;
    case FileIo::ReadResult::TooLarge: error = "too large"; return false;
    default: error = "can't read it"; return false;
  }
  // Lines are parsed where they lie in the file's bytes, one frame each.
  const char* text = reinterpret_cast<const char*>(bytes.data());
  const size_t size = bytes.size();
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i) lines += bytes[i] == '\n';
  frames.reserve(lines + 1);
  size_t number = 1;
  for (size_t start = 0; start < size; ++number) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    MachineInput input;
    if (!parseText(text + start, end - start, input, error)) {
      error = "line " + std::to_string(number) + ": " + error;
      frames.clear();
      return false;
    }
    frames.push_back(input);
    start = end + 1;
  }
  return true;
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
