#include "SaveDeviceFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Console.h"
#include "FileIo.h"

namespace {

const char HIGH_SCORE_SOURCE[] = "HighScore";

enum class Found { Missing, Image, Foreign, Unreadable };

// Reads a memory's file: Missing, the image of exactly size bytes (in bytes),
// Unreadable for a file this user may not read or whose read failed, or
// Foreign for anything else that is there (another size, a folder).
Found readImage(const std::string& path, uint32_t size, std::vector<uint8_t>& bytes) {
  const FileIo::ReadResult result = FileIo::readWholeFile(path, size, bytes);
  switch (result) {
    case FileIo::ReadResult::Missing: return Found::Missing;
    case FileIo::ReadResult::Ok: return bytes.size() == size ? Found::Image : Found::Foreign;
    case FileIo::ReadResult::CannotOpen:
    case FileIo::ReadResult::Failed: return Found::Unreadable;
    default: return Found::Foreign;
  }
}

// An exclusive lock on the folder that holds path, for as long as it lives:
// the copies of the program that share a save file take turns at it. Without
// a folder to lock (one this user cannot open) the write goes on unlocked.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
      while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (descriptor >= 0) ::close(descriptor);  // closing lets the lock go
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int descriptor = -1;
};

}  // namespace

bool SaveDeviceFiles::mergeInto(const std::string& path, FileState& file, const uint8_t* memory,
                                uint32_t size, uint8_t blank) {
  const FolderLock lock(path);
  std::vector<uint8_t> disk;
  switch (readImage(path, size, disk)) {
    case Found::Missing: disk.assign(size, blank); break;
    case Found::Image: break;
    case Found::Foreign:
    case Found::Unreadable:
      // Replaced meanwhile by something that is not ours: it is kept.
      file.writable = false;
      return false;
  }
  if (file.base.size() != size) file.base.assign(size, blank);
  for (uint32_t i = 0; i < size; ++i)
    if (memory[i] != file.base[i]) disk[i] = memory[i];
  if (!FileIo::replaceFile(path, disk.data(), size)) return false;
  file.base.assign(memory, memory + size);
  return true;
}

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
  const Found found = readImage(files.high_score_rom, HighScore::ROM_SIZE, rom);
  if (found == Found::Image) {
    console.high_score.setRom(rom.data(), rom.size());
    return;
  }
  console.high_score.setRom(nullptr, 0);  // the game runs as if no High Score Cartridge were fitted
  // A ROM the player put there that cannot be used is worth a word; none at all is the usual case.
  if (found == Found::Foreign)
    console.log.error("Not a 4096-byte High Score Cartridge ROM " + files.high_score_rom +
                          "; games run without the cartridge.",
                      HIGH_SCORE_SOURCE);
  else if (found == Found::Unreadable)
    console.log.error("Can't read the High Score Cartridge ROM " + files.high_score_rom +
                          "; games run without the cartridge.",
                      HIGH_SCORE_SOURCE);
}

void SaveDeviceFiles::readSaveKey(Console& console) {
  SaveKey& device = console.save_key;
  save_key.read = true;
  save_key.writable = !files.save_key.empty();
  std::memset(device.memory(), 0xFF, SaveKey::SIZE);
  device.clearChanged();
  save_key.base.assign(SaveKey::SIZE, 0xFF);
  if (!save_key.writable) return;  // no file: the memory lives as long as the program
  std::vector<uint8_t> bytes;
  switch (readImage(files.save_key, SaveKey::SIZE, bytes)) {
    case Found::Missing:
      console.log.info("SaveKey: no " + files.save_key + ", the memory starts erased");
      return;
    case Found::Image:
      std::memcpy(device.memory(), bytes.data(), SaveKey::SIZE);
      save_key.base = bytes;
      console.log.info("SaveKey: read " + files.save_key);
      return;
    case Found::Foreign:
      // Not a SaveKey image: keep it untouched and let this session's saves stay in memory.
      save_key.writable = false;
      console.log.error("not a 32768-byte SaveKey image; saves stay in memory", files.save_key);
      return;
    case Found::Unreadable:
      save_key.writable = false;
      console.log.error("can't read the SaveKey image; it is kept, and saves stay in memory", files.save_key);
      return;
  }
}

void SaveDeviceFiles::readHighScoreRam(Console& console) {
  HighScore& device = console.high_score;
  high_score.read = true;
  high_score.writable = !files.high_score_ram.empty();
  high_score.frames_since_write = 0;
  device.eraseRam();
  high_score.base.assign(HighScore::RAM_SIZE, 0);
  if (!high_score.writable) return;
  std::vector<uint8_t> bytes;
  switch (readImage(files.high_score_ram, HighScore::RAM_SIZE, bytes)) {
    case Found::Missing: return;  // a fresh cartridge's RAM, which games then initialise
    case Found::Image:
      std::memcpy(device.ram(), bytes.data(), HighScore::RAM_SIZE);
      device.clearRamChanged();
      high_score.base = bytes;
      return;
    case Found::Foreign:
      high_score.writable = false;
      console.log.error(
          "Not a 2048-byte high score file " + files.high_score_ram + "; the scores stay in memory.",
          HIGH_SCORE_SOURCE);
      return;
    case Found::Unreadable:
      high_score.writable = false;
      console.log.error("Can't read the high score file " + files.high_score_ram +
                            "; it is kept, and the scores stay in memory.",
                        HIGH_SCORE_SOURCE);
      return;
  }
}

bool SaveDeviceFiles::writeSaveKey(Console& console) {
  SaveKey& device = console.save_key;
  if (!save_key.read || !save_key.writable || !device.changed()) return true;
  save_key.frames_since_write = 0;
  if (!mergeInto(files.save_key, save_key, device.memory(), SaveKey::SIZE, 0xFF)) {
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
  if (!mergeInto(files.high_score_ram, high_score, device.ram(), HighScore::RAM_SIZE, 0)) {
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
