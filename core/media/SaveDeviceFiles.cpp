#include "SaveDeviceFiles.h"

#include <cstring>
#include <vector>

#include "Console.h"
#include "FileIo.h"

namespace {

const char HIGH_SCORE_SOURCE[] = "HighScore";

enum class Found { Missing, Image, Foreign };

// Reads a memory's file: Missing, the image of exactly size bytes (in bytes),
// or Foreign for anything else that is there (unreadable, another size).
Found readImage(const std::string& path, uint32_t size, std::vector<uint8_t>& bytes) {
  const FileIo::ReadResult result = FileIo::readWholeFile(path, size, bytes);
  if (result == FileIo::ReadResult::Missing) return Found::Missing;
  return result == FileIo::ReadResult::Ok && bytes.size() == size ? Found::Image : Found::Foreign;
}

}  // namespace

void SaveDeviceFiles::open(Console& console, const Names& names) {
  if (opened) flush(console);
  opened = true;
  files = names;
  save_key = FileState{};
  high_score = FileState{};
  last_failure.clear();
  console.save_key.erase();
  console.high_score.eraseRam();
  readRom(console);
}

void SaveDeviceFiles::readRom(Console& console) {
  std::vector<uint8_t> rom;
  if (readImage(files.high_score_rom, HighScore::ROM_SIZE, rom) == Found::Image)
    console.high_score.setRom(rom.data(), rom.size());
  else
    console.high_score.setRom(nullptr, 0);  // the game runs as if no High Score Cartridge were fitted
}

void SaveDeviceFiles::readSaveKey(Console& console) {
  SaveKey& device = console.save_key;
  save_key.read = true;
  save_key.writable = !files.save_key.empty();
  std::memset(device.memory(), 0xFF, SaveKey::SIZE);
  device.clearChanged();
  if (!save_key.writable) return;  // no file: the memory lives as long as the program
  std::vector<uint8_t> bytes;
  switch (readImage(files.save_key, SaveKey::SIZE, bytes)) {
    case Found::Missing:
      console.log.info("SaveKey: no " + files.save_key + ", the memory starts erased");
      return;
    case Found::Image:
      std::memcpy(device.memory(), bytes.data(), SaveKey::SIZE);
      console.log.info("SaveKey: read " + files.save_key);
      return;
    case Found::Foreign:
      // Not a SaveKey image: keep it untouched and let this session's saves stay in memory.
      save_key.writable = false;
      console.log.error("not a 32768-byte SaveKey image; saves stay in memory", files.save_key);
      return;
  }
}

void SaveDeviceFiles::readHighScoreRam(Console& console) {
  HighScore& device = console.high_score;
  high_score.read = true;
  high_score.writable = !files.high_score_ram.empty();
  high_score.frames_since_write = 0;
  device.eraseRam();
  if (!high_score.writable) return;
  std::vector<uint8_t> bytes;
  switch (readImage(files.high_score_ram, HighScore::RAM_SIZE, bytes)) {
    case Found::Missing: return;  // a fresh cartridge's RAM, which games then initialise
    case Found::Image:
      std::memcpy(device.ram(), bytes.data(), HighScore::RAM_SIZE);
      device.clearRamChanged();
      return;
    case Found::Foreign:
      high_score.writable = false;
      console.log.error(
          "Not a 2048-byte high score file " + files.high_score_ram + "; the scores stay in memory.",
          HIGH_SCORE_SOURCE);
      return;
  }
}

bool SaveDeviceFiles::writeSaveKey(Console& console) {
  SaveKey& device = console.save_key;
  if (!save_key.read || !save_key.writable || !device.changed()) return true;
  save_key.frames_since_write = 0;
  if (!FileIo::replaceFile(files.save_key, device.memory(), SaveKey::SIZE)) {
    last_failure = "can't write the SaveKey memory " + files.save_key;
    console.log.error("can't write the SaveKey memory", files.save_key);
    return false;
  }
  device.clearChanged();
  return true;
}

bool SaveDeviceFiles::writeHighScoreRam(Console& console) {
  HighScore& device = console.high_score;
  high_score.frames_since_write = 0;
  if (!high_score.read || !high_score.writable || !device.ramChanged()) return true;
  if (!FileIo::replaceFile(files.high_score_ram, device.ram(), HighScore::RAM_SIZE)) {
    last_failure = "can't write the high score file " + files.high_score_ram;
    console.log.error("Failed to write the high score file " + files.high_score_ram + ".", HIGH_SCORE_SOURCE);
    return false;
  }
  device.clearRamChanged();
  return true;
}

void SaveDeviceFiles::load(Console& console) {
  if (!save_key.read && console.save_key.attached()) readSaveKey(console);
  if (!high_score.read && console.high_score.mapped()) readHighScoreRam(console);
}

bool SaveDeviceFiles::frame(Console& console) {
  load(console);
  bool written = true;
  if (save_key.frames_since_write < WRITE_INTERVAL_FRAMES) ++save_key.frames_since_write;
  // The SaveKey's memory changes only when a write ends; one being sent waits for its end.
  if (console.save_key.changed() && !console.save_key.busy() &&
      save_key.frames_since_write >= WRITE_INTERVAL_FRAMES)
    written = writeSaveKey(console);
  if (console.high_score.mapped() && ++high_score.frames_since_write >= WRITE_INTERVAL_FRAMES)
    written = writeHighScoreRam(console) && written;
  return written;
}

bool SaveDeviceFiles::beforeReset(Console& console) {
  const bool written = flush(console);
  readRom(console);
  return written;
}

bool SaveDeviceFiles::flush(Console& console) {
  const bool highScores = writeHighScoreRam(console);
  return writeSaveKey(console) && highScores;
}
