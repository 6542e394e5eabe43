#include "Cartridge.h"

#include <md5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Archive.h"
#include "Log.h"
#include "Memory.h"
#include "Pokey.h"

namespace Cartridge {

CartridgeInfo info;

namespace {

const char* const SOURCE = "Cartridge";

// A file or zip entry may carry the header besides the largest image.
constexpr uint32_t MAX_FILE_SIZE = MAX_IMAGE_SIZE + HEADER_SIZE;

// Mappings read whole 16 KB banks, and the low-window scheme always reads the
// first 64 KB, whatever the image's size; the buffer is padded with zeros so
// that a short image maps zeros instead of reading past its end.
constexpr uint32_t MIN_BUFFER_SIZE = 0x10000;

struct CartridgeState {
  std::vector<uint8_t> image;  // the ROM bytes, zero-padded; empty when no cartridge is held
  uint32_t size = 0;           // the ROM bytes proper
  uint8_t current_bank = 0;
};
CartridgeState state;

const uint8_t* at(uint32_t offset) { return state.image.data() + offset; }

// ---- Bank-switching schemes: the mapping at store, the bank window, the switch rule.

void mapPlain() {
  // The image ends at 0xFFFF; sizes are taken modulo 64 KB as the bus does.
  uint16_t length = uint16_t(state.size);
  Memory::mapRom(uint16_t(Memory::ADDRESS_SPACE_SIZE - length), length, at(0));
}

void mapBanked() { Memory::mapRom(0xC000, BANK_SIZE, at(7 * BANK_SIZE)); }

void mapBankedLarge() {
  Memory::mapRom(0xC000, BANK_SIZE, at(8 * BANK_SIZE));
  Memory::mapRom(0x4000, BANK_SIZE, at(0));
}

void mapBankedRam() {
  mapBanked();
  Memory::clearRam(0x4000, BANK_SIZE);
}

void mapBankedLowRom() {
  mapBanked();
  Memory::mapRom(0x4000, BANK_SIZE, at(6 * BANK_SIZE));
}

void mapLowWindow() {
  Memory::mapRom(0x4000, BANK_SIZE, at(0));
  Memory::mapRom(0x8000, 2 * BANK_SIZE, at(0x8000));
}

void mapHighSelect() {
  constexpr uint16_t PIECE = 0x2000;
  Memory::mapRom(0xA000, BANK_SIZE, at(0));
  Memory::mapRom(0x4000, PIECE, at(0x1A000));
  Memory::mapRom(0x6000, PIECE, at(0x18000));
  Memory::mapRom(0x8000, PIECE, at(0x1E000));
  Memory::mapRom(0xE000, PIECE, at(0x1C000));
}

constexpr int NO_SWITCH = -1;

int switchBanked(uint16_t address, uint8_t value) {
  return (address >= 0x8000 && address <= 0xBFFF && value < 9) ? value : NO_SWITCH;
}

int switchBankedLarge(uint16_t address, uint8_t value) {
  return (address >= 0x8000 && address <= 0xBFFF && value < 9) ? value + 1 : NO_SWITCH;
}

int switchLowWindow(uint16_t address, uint8_t value) {
  return (address == 0x8000 && (value == 1 || value == 2)) ? value - 1 : NO_SWITCH;
}

// The bank number is in the address; the value written does not matter.
int switchHighSelect(uint16_t address, uint8_t) { return address >= 0xFF80 ? (address & 7) : NO_SWITCH; }

struct Scheme {
  uint32_t maps_above;  // store maps only an image larger than this
  uint16_t window;      // where storeBank maps a bank; 0 for none
  void (*map)();
  int (*bank_for)(uint16_t address, uint8_t value);  // the bank a write selects, or NO_SWITCH
};

// Indexed by CartridgeType.
constexpr Scheme SCHEMES[] = {
    {0, 0, mapPlain, nullptr},
    {114688, 0x8000, mapBanked, switchBanked},
    {131072, 0x8000, mapBankedLarge, switchBankedLarge},
    {114688, 0x8000, mapBankedRam, switchBanked},
    {114688, 0x8000, mapBankedLowRom, switchBanked},
    {0, 0x4000, mapLowWindow, switchLowWindow},
    {122880, 0xA000, mapHighSelect, switchHighSelect},
};
constexpr uint8_t SCHEME_COUNT = sizeof SCHEMES / sizeof SCHEMES[0];

// A type beyond the table (only the database can give one) maps and switches nothing.
const Scheme* scheme() { return info.type < SCHEME_COUNT ? &SCHEMES[info.type] : nullptr; }

// ---- Header

constexpr uint32_t TITLE_OFFSET = 17;
constexpr uint32_t TITLE_LENGTH = 32;
constexpr uint32_t SIZE_OFFSET = 49;
constexpr uint32_t TYPE_HIGH_OFFSET = 53;
constexpr uint32_t TYPE_LOW_OFFSET = 54;
constexpr uint32_t CONTROLLER1_OFFSET = 55;
constexpr uint32_t CONTROLLER2_OFFSET = 56;
constexpr uint32_t REGION_OFFSET = 57;

bool hasHeader(const uint8_t* data) { return std::memcmp(data + 1, "ATARI7800", 9) == 0; }

uint32_t readBigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The type follows value ranges of the low byte, not its single bits, and a
// large ROM with a zero high byte is always the large banked scheme.
uint8_t typeFromHeader(uint8_t high, uint8_t low, uint32_t romSize) {
  if (high == 0) {
    if (romSize > 131072) return CART_BANKED_LARGE;
    if (low == 2 || low == 3) return CART_BANKED;
    if (low >= 4 && low <= 7) return CART_BANKED_RAM;
    if (low >= 8 && low <= 11) return CART_BANKED_LOW_ROM;
    return CART_PLAIN;
  }
  if (high == 1) return CART_LOW_WINDOW;
  if (high == 2) return CART_HIGH_SELECT;
  return CART_PLAIN;
}

std::string md5Hex(const uint8_t* bytes, uint32_t length) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, bytes, length);
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  static const char HEX[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += HEX[byte >> 4];
    text += HEX[byte & 15];
  }
  return text;
}

void refuseImage() { Log::error("Cartridge data is invalid.", SOURCE); }

// A file, or a zip archive's entry, is read whole before any of it is parsed.
const Archive::FailureReports READ_REPORTS = {SOURCE, "Failed to open the cartridge file ",
                                              "Cartridge data is invalid.", "Failed to read the cartridge data."};

}  // namespace

bool parseImage(const uint8_t* data, uint32_t length) {
  if (!data || length <= HEADER_SIZE) {
    refuseImage();
    return false;
  }
  // Everything is decided on a copy: a refused image leaves the running
  // cartridge and its properties exactly as they were.
  CartridgeInfo parsed = info;
  const uint8_t* rom = data;
  uint32_t romSize = length;
  if (hasHeader(data)) {
    const char* title = reinterpret_cast<const char*>(data + TITLE_OFFSET);
    parsed.title.assign(title, strnlen(title, TITLE_LENGTH));
    romSize = readBigEndian32(data + SIZE_OFFSET);
    // The header's size is not trusted past the bytes that follow it.
    // A header that promises nothing, or more than follows, describes no cartridge.
    if (romSize == 0 || romSize > length - HEADER_SIZE) {
      refuseImage();
      return false;
    }
    parsed.type = typeFromHeader(data[TYPE_HIGH_OFFSET], data[TYPE_LOW_OFFSET], romSize);
    parsed.pokey = (data[TYPE_LOW_OFFSET] & 1) != 0;
    parsed.controller1 = data[CONTROLLER1_OFFSET];
    parsed.controller2 = data[CONTROLLER2_OFFSET];
    parsed.region = data[REGION_OFFSET];
    parsed.flags = 0;
    rom = data + HEADER_SIZE;
  } else {
    // A headerless image owes nothing to the cartridge before it; only the
    // database may give it properties.
    std::string fileName = parsed.fileName;
    parsed = CartridgeInfo{};
    parsed.fileName = fileName;
  }
  if (romSize > MAX_IMAGE_SIZE) {
    refuseImage();
    return false;
  }

  uint32_t banks = (romSize + BANK_SIZE - 1) / BANK_SIZE;
  std::vector<uint8_t> image(std::max(banks * BANK_SIZE, MIN_BUFFER_SIZE), 0);
  std::copy(rom, rom + romSize, image.begin());
  // The identity covers the ROM bytes only, so headered and headerless forms
  // of one ROM find the same database record and save states.
  parsed.digest = md5Hex(rom, romSize);

  state.image.swap(image);
  state.size = romSize;
  info = parsed;
  return true;
}

bool loadData(const uint8_t* data, uint32_t length) {
  if (!parseImage(data, length)) return false;
  info.fileName.clear();
  return true;
}

bool loadFile(const std::string& fileName) {
  if (fileName.empty()) {
    Log::error("Cartridge filename is invalid.", SOURCE);
    return false;
  }
  Log::info("Opening cartridge file " + fileName + ".");

  std::vector<uint8_t> buffer;
  if (!Archive::loadFileOrEntry(fileName, MAX_FILE_SIZE, buffer, READ_REPORTS)) return false;

  if (!parseImage(buffer.data(), uint32_t(buffer.size()))) {
    Log::error("Failed to load the cartridge data into memory.", SOURCE);
    return false;
  }
  info.fileName = fileName;
  return true;
}

bool isLoaded() { return !state.image.empty(); }

void release() {
  std::vector<uint8_t>().swap(state.image);
  state.size = 0;
}

void store() {
  const Scheme* current = scheme();
  if (!isLoaded() || !current || state.size <= current->maps_above) return;
  current->map();
}

void storeBank(uint8_t bank) {
  const Scheme* current = scheme();
  if (!current || current->window == 0 || uint32_t(bank) * BANK_SIZE >= state.size) return;
  Memory::mapRom(current->window, BANK_SIZE, at(uint32_t(bank) * BANK_SIZE));
  state.current_bank = bank;
}

void write(uint16_t address, uint8_t value) {
  const Scheme* current = scheme();
  if (current && current->bank_for) {
    int bank = current->bank_for(address, value);
    if (bank != NO_SWITCH) storeBank(uint8_t(bank));
  }
  if (info.pokey && address >= 0x4000 && address <= 0x4008) Pokey::writeRegister(address, value);
}

uint8_t currentBank() { return state.current_bank; }
uint32_t size() { return state.size; }
const uint8_t* image() { return isLoaded() ? state.image.data() : nullptr; }

}  // namespace Cartridge
