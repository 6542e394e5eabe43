// Shared pieces of the fuzz targets: the process's console, a private folder
// for the files the readers open, a count of its error reports, the invariant check that
// turns a broken promise into a finding, and the cartridges the targets and
// the seed generator both build (a state is tied to its cartridge's digest).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Console;

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// The console the readers of this process load into, made on first use and
// kept from input to input: each target puts it back into the state it needs
// before every input.
Console& console();

// A folder of this process, removed at exit; each fuzzing job has its own.
const std::string& folder();
// The names of the files in that folder.
std::vector<std::string> folderNames();
// Writes the input to <folder>/<name> and returns that path.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);

// Counts the error reports filed through the console's log from now on.
void countReports();
int errorReports();
const std::string& lastError();  // the message of the last error report
void clearReports();

// A broken promise of a reader: prints what was expected and aborts, which
// libFuzzer records as a crash with the input that caused it.
void expect(bool condition, const char* what);

// A headered image of the given ROM.
Bytes a78(const Bytes& rom, uint8_t typeHigh, uint8_t typeLow);
// 128 KB with cartridge RAM at 0x4000 (BankedRam), its reset vector at 0xC000:
// the cartridge the save-state target holds.
Bytes bankedRamCartridge();
// 128 KB with every chip a cartridge can carry, for the save-state target:
// two POKEYs (0x0450 and 0x0440, their interrupts wired), two banks of RAM at
// 0x4000, the SaveKey and the High Score Cartridge; its program sets both
// POKEYs and the TIA sounding, a POKEY timer running, and loops.
Bytes everyChipCartridge();
// A stand-in High Score ROM (RTS throughout), so the cartridge maps.
Bytes highScoreRom();
// A headerless 144 KB image: larger than every bank-switching scheme's size
// condition, so a database record of any type maps it.
Bytes largeHeaderlessImage();

}  // namespace fuzz
