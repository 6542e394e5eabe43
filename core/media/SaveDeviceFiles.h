// SaveDeviceFiles: the SaveKey's and the High Score Cartridge's memories kept
// in files, for the front ends that keep saves that way (the desktop and
// handheld program, the runner). The console itself reads and writes no file
// for them; this keeps one console's memories in three files:
//
//   - the SaveKey's 32 KB EEPROM ("savekey.eep"), read the first time a port
//     holds the device; a missing file reads as erased (0xFF);
//   - the High Score Cartridge's ROM ("hiscore.rom", the player's copy),
//     read when the files are opened and again before each reset or game
//     load, so that a ROM put in place meanwhile is fitted by that reset;
//   - its 2 KB battery RAM ("hiscore.nvr"), read the first time the
//     cartridge is mapped; a missing file reads as zeros.
//
// A memory that changed is written beside its file and renamed over it, so a
// crash never leaves half a file: at most once a second while it changes
// (the SaveKey once its write has ended), and whenever flush is called (a
// reset, a load, the exit). A file that is there but cannot be read, or is
// not of the memory's size, is not this program's: it is kept untouched, and
// the session's saves stay in memory, with an error in the console's log.
//
// Two copies of the program may share the files (two games, one SaveKey):
// a write takes the file as it is on disk, under a lock on its folder, and
// puts in it only the bytes this copy's game changed since its last read or
// write, so neither copy undoes what the other saved.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Console;

class SaveDeviceFiles {
 public:
  static constexpr const char* SAVE_KEY_FILE = "savekey.eep";
  static constexpr const char* HIGH_SCORE_ROM_FILE = "hiscore.rom";
  static constexpr const char* HIGH_SCORE_RAM_FILE = "hiscore.nvr";
  static constexpr uint32_t WRITE_INTERVAL_FRAMES = 60;  // at most one write of each file a second

  struct Names {
    std::string save_key = SAVE_KEY_FILE;  // empty: the SaveKey's memory lives in memory only
    std::string high_score_rom = HIGH_SCORE_ROM_FILE;
    std::string high_score_ram = HIGH_SCORE_RAM_FILE;
  };

  // Keeps console's memories in the named files from now on. What changed
  // goes to the files in use first; then the memories start over (erased),
  // to be read from the new files when the console needs them, and the
  // High Score ROM is read.
  void open(Console& console, const Names& names);
  const Names& names() const { return files; }

  // Reads, once, the memory of a device the console has come to use (a port
  // holds the SaveKey, the High Score Cartridge is mapped) from its file.
  void load(Console& console);

  // Once a frame, before Console::runFrame: load, then writes a memory that
  // changed when a second has passed since its last write. False when a write failed (why: failure()); the
  // memory stays marked and the next attempt comes a second later.
  bool frame(Console& console);

  // Before a reset or a game load: flush, then the High Score ROM read again.
  bool beforeReset(Console& console);

  // Writes every memory that changed since it was last written, now. False
  // when one could not be written (why: failure()).
  bool flush(Console& console);

  // The last write failure, "can't write ... <file>"; empty when none.
  const std::string& failure() const { return last_failure; }

 private:
  // What is known of one memory's file.
  struct FileState {
    bool read = false;      // the memory holds the file's content (or its start for a missing file)
    bool writable = false;  // false: no file, or one that is not ours and is never replaced
    uint32_t frames_since_write = WRITE_INTERVAL_FRAMES;  // the first change of a session goes out at once
    std::vector<uint8_t> base;  // the memory as last read or written: what differs from it is this copy's
  };

  // Merges memory's changes since file.base into the file at path (one that
  // is missing reads as blank), under the lock; false when it could not be
  // written, or is no longer an image of size bytes (then never replaced).
  bool mergeInto(const std::string& path, FileState& file, const uint8_t* memory, uint32_t size,
                 uint8_t blank);

  void readRom(Console& console);
  void readSaveKey(Console& console);
  void readHighScoreRam(Console& console);
  bool writeSaveKey(Console& console);
  bool writeHighScoreRam(Console& console);

  bool opened = false;
  Names files;
  FileState save_key;
  FileState high_score;
  std::string last_failure;
};
