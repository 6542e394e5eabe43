// SaveState: the machine's state, tied to the cartridge's digest: in memory
// (Console::saveState and loadState, for rewind, run-ahead and the slots)
// and in a file, which holds the same bytes zipped.
//
// Version 2 (what a save writes): the 16-byte magic, the version byte, four
// zero bytes and the 32-character digest, then tagged blocks, each a 4-byte
// tag, a 4-byte little-endian length and the block's bytes, which its part's
// describe function lays out (StateIo.h). A loader skips tags it does not
// know and leaves out an optional block of another length, so later versions
// only add blocks. Every state file written ends in a "CRC " block holding
// the CRC-32 of the bytes before it (states kept in memory, one a frame for
// rewind and run-ahead, do without); a state that has one is refused when it
// does not match, and one without it loads unchecked. Version 1 (still loaded): registers, the bank and
// 0x0000-0x3FFF at fixed offsets, plus 0x4000-0x7FFF for cartridges with RAM
// there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Console;
class StateIo;

namespace SaveState {

constexpr uint32_t STATE_SIZE = 16445;           // version 1: registers, bank and 0x0000-0x3FFF
constexpr uint32_t STATE_SIZE_WITH_RAM = 32829;  // version 1: plus 0x4000-0x7FFF for RAM at 0x4000
constexpr uint32_t MAX_STATE_SIZE = 262144;      // larger files are no state
constexpr uint32_t BLOCKS_OFFSET = 53;           // version 2: the first block's tag

// The running state zipped into a file.
bool save(Console& console, const std::string& fileName);
// Restores a state file, plain or zipped; a refused file leaves the machine
// exactly as it was, and the reason is logged and, with why given, put there
// as a sentence for the player or the runner's failure line.
bool load(Console& console, const std::string& fileName, std::string* why = nullptr);

// ---- The state in memory, as the Console's state functions give it.

// The bytes of a version-2 state of the loaded cartridge; 0 with none.
uint32_t size(Console& console);
// Writes it; the bytes written, or 0 when capacity is short or no cartridge is loaded.
uint32_t write(Console& console, uint8_t* out, uint32_t capacity);
// Restores a version-2 or version-1 state. The running state goes into
// backup first (grown to the state's size when smaller) and comes back from
// it when a block holds values no machine can be in. False, with why set
// when given, for a refused state.
bool read(Console& console, const uint8_t* data, uint32_t size, std::vector<uint8_t>& backup,
          std::string* why);

// ---- The blocks of version 2.

struct Block {
  char tag[5];     // four characters
  bool required;   // a state without it is refused
  bool goes_last;  // its load does more than set fields (a system switch): loaded once the others passed
  // The block's fields, in every direction.
  void (*describe)(Console& console, StateIo& io);
  // What a state without the block (an older program's) leaves that part:
  // as a reset leaves it; nullptr when a reset leaves the part alone.
  void (*absent)(Console& console);
};

// The table, in file order.
const Block* blocks(uint32_t& count);
// The length of a block for the loaded cartridge.
uint32_t blockSize(const Block& block, Console& console);

}  // namespace SaveState
