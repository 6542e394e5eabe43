// SaveState: the machine's state in a zipped file tied to the cartridge's digest.
//
// Version 2 (what save writes): the 16-byte magic, the version byte, four
// zero bytes and the 32-character digest, then tagged blocks, each a 4-byte
// tag, a 4-byte little-endian length and the block's bytes. A loader skips
// tags it does not know, so later versions only add blocks. Version 1 (still
// loaded): registers, the bank and 0x0000-0x3FFF at fixed offsets, plus
// 0x4000-0x7FFF for cartridges with RAM there.
#pragma once
#include <cstdint>
#include <string>

class Console;

namespace SaveState {

constexpr uint32_t STATE_SIZE = 16445;           // version 1: registers, bank and 0x0000-0x3FFF
constexpr uint32_t STATE_SIZE_WITH_RAM = 32829;  // version 1: plus 0x4000-0x7FFF for RAM at 0x4000
constexpr uint32_t MAX_STATE_SIZE = 262144;      // larger files are no state
constexpr uint32_t BLOCKS_OFFSET = 53;           // version 2: the first block's tag

bool save(Console& console, const std::string& fileName);
// Restores the state only when all of it fits the running cartridge; a
// refused file leaves the machine exactly as it was.
bool load(Console& console, const std::string& fileName);

// ---- The blocks of version 2, for the modules that add theirs.

// Appends little-endian values to a block.
struct BlockWriter {
  uint8_t* out;
  uint32_t length = 0;
  void u8(uint8_t v) { out[length++] = v; }
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void bytes(const uint8_t* data, uint32_t count);
};

// Reads them back; the loader has checked the block's length first.
struct BlockReader {
  const uint8_t* in;
  uint32_t position = 0;
  uint8_t u8() { return in[position++]; }
  uint16_t u16() {
    uint16_t low = u8();
    return uint16_t(low | u8() << 8);
  }
  uint32_t u32() {
    uint32_t low = u16();
    return low | uint32_t(u16()) << 16;
  }
  void bytes(uint8_t* data, uint32_t count);
};

struct Block {
  char tag[5];                         // four characters
  bool required;                       // a state without it is refused
  uint32_t (*size)(Console& console);  // the length the running cartridge needs
  void (*save)(Console& console, BlockWriter& out);
  void (*load)(Console& console, BlockReader& in);  // called after the machine's reset
  // Whether the block's bytes are a state the machine can be in, checked
  // before anything is restored; nullptr when every value is one.
  bool (*accepts)(Console& console, BlockReader& in);
};

// The table, in file order.
const Block* blocks(uint32_t& count);

}  // namespace SaveState
