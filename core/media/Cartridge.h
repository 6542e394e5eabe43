// Cartridge: the loaded image, its identity and properties, and its bank switching.
#pragma once
#include <cstdint>
#include <string>

enum CartridgeType : uint8_t {
  CART_PLAIN = 0,           // the whole image ends at 0xFFFF
  CART_BANKED = 1,          // 16 KB banks switched at 0x8000, last bank fixed high
  CART_BANKED_LARGE = 2,    // as Banked, one bank further up, bank 0 at 0x4000
  CART_BANKED_RAM = 3,      // as Banked, with 16 KB of RAM at 0x4000
  CART_BANKED_LOW_ROM = 4,  // as Banked, bank 6 fixed at 0x4000
  CART_LOW_WINDOW = 5,      // banks switched at 0x4000 by writes to 0x8000
  CART_HIGH_SELECT = 6,     // banks switched at 0xA000 by writes to 0xFF80-0xFFFF
};

// Timing flags of CartridgeInfo.flags.
constexpr uint32_t CART_FLAG_CYCLE_STEALING = 0x01;  // accepted; Maria's DMA is always charged
constexpr uint32_t CART_FLAG_IGNORE_WSYNC = 0x02;    // the frame loop ignores WSYNC
constexpr uint32_t CART_FLAG_NO_DMA_CHARGE = 0x04;    // the processor keeps the time of Maria's DMA
constexpr uint32_t CART_FLAG_NO_WSYNC_WRITE = 0x80;  // writes to WSYNC do nothing

struct CartridgeInfo {
  std::string title;
  std::string digest;    // MD5 of the ROM bytes, 32 lowercase hex digits
  std::string fileName;  // empty when loaded from a buffer
  uint8_t type = 0;
  uint8_t region = 0;
  bool pokey = false;
  uint8_t controller1 = 0;
  uint8_t controller2 = 0;
  uint32_t flags = 0;
};

namespace Cartridge {

constexpr uint32_t HEADER_SIZE = 128;
constexpr uint32_t BANK_SIZE = 16384;
// Larger images are refused; a file or zip entry may hold the header besides.
constexpr uint32_t MAX_IMAGE_SIZE = 8u * 1024 * 1024;

extern CartridgeInfo info;

// Loads a plain file or the first entry of a zip archive and records the file
// name. A failed load keeps the cartridge that was held, untouched.
bool loadFile(const std::string& fileName);
// Loads from a buffer the caller keeps; the file name becomes empty.
bool loadData(const uint8_t* data, uint32_t length);
// Header parse, image copy and digest shared by both loads.
bool parseImage(const uint8_t* data, uint32_t length);
bool isLoaded();
// Frees the image; info is left as it is.
void release();
// Maps the image by its type (nothing when the type's size condition fails).
void store();
// Maps a bank into the type's window; a bank beyond the image changes nothing.
void storeBank(uint8_t bank);
// A processor write to a read-only address: bank switch, then POKEY registers.
void write(uint16_t address, uint8_t value);

uint8_t currentBank();
uint32_t size();         // the ROM bytes, without the header
const uint8_t* image();  // nullptr when no image is held

}  // namespace Cartridge
