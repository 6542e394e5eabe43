#include "InputRecording.h"

#include <cstdio>
#include <sstream>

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

bool parseLine(const std::string& line, MachineInput& input, std::string& error) {
  input = MachineInput{};
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word == "-") continue;
    uint8_t key = 0;
    if (!parseName(word, key)) {
      error = "unknown input " + word;
      return false;
    }
    input[key] = 1;
  }
  return true;
}

bool load(const std::string& path, std::vector<MachineInput>& frames, std::string& error) {
  frames.clear();
  std::vector<uint8_t> bytes;
  switch (FileIo::readWholeFile(path, MAX_FILE_BYTES, bytes)) {
    case FileIo::ReadResult::Ok: break;
    case FileIo::ReadResult::TooLarge: error = "too large"; return false;
    default: error = "can't read it"; return false;
  }
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  std::string line;
  for (size_t number = 1; std::getline(text, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    MachineInput input;
    if (!parseLine(line, input, error)) {
      error = "line " + std::to_string(number) + ": " + error;
      frames.clear();
      return false;
    }
    frames.push_back(input);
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
