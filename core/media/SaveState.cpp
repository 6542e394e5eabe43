#include "SaveState.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Archive.h"
#include "Bios.h"
#include "Cartridge.h"
#include "Cpu.h"
#include "Log.h"
#include "Machine.h"
#include "Memory.h"

namespace SaveState {
namespace {

const char SOURCE[] = "Korvaxeon";
const char MAGIC[] = "KOR-VAXEON STATE";
const char ENTRY_NAME[] = "Save.sav";

constexpr uint32_t MAGIC_SIZE = 16;
constexpr uint8_t FORMAT_VERSION = 1;
constexpr uint32_t VERSION_OFFSET = 16;
constexpr uint32_t DIGEST_OFFSET = 21;
constexpr uint32_t DIGEST_SIZE = 32;
constexpr uint32_t REGISTERS_OFFSET = 53;  // A, X, Y, P, S, PC low, PC high
constexpr uint32_t BANK_OFFSET = 60;
constexpr uint32_t RAM_OFFSET = 61;
constexpr uint32_t CARTRIDGE_RAM_OFFSET = 16445;
constexpr uint16_t CARTRIDGE_RAM_ADDRESS = 0x4000;
constexpr uint32_t BLOCK_SIZE = 16384;
constexpr uint32_t BUFFER_SIZE = 33000;

// One working buffer serves both directions, taken on first use and kept.
uint8_t* workingBuffer() {
  static std::unique_ptr<uint8_t[]> buffer;
  if (!buffer) buffer.reset(new uint8_t[BUFFER_SIZE]());
  return buffer.get();
}

bool validSize(uint32_t size) { return size == STATE_SIZE || size == STATE_SIZE_WITH_RAM; }

bool hasCartridgeRam() { return Cartridge::info.type == CART_BANKED_RAM; }

uint32_t fillBuffer(uint8_t* buffer) {
  std::memset(buffer, 0, RAM_OFFSET);
  std::memcpy(buffer, MAGIC, MAGIC_SIZE);
  buffer[VERSION_OFFSET] = FORMAT_VERSION;
  const std::string& digest = Cartridge::info.digest;
  std::memcpy(buffer + DIGEST_OFFSET, digest.data(), digest.size() < DIGEST_SIZE ? digest.size() : DIGEST_SIZE);
  const CpuRegisters& r = Cpu::registers;
  const uint8_t registers[] = {r.a, r.x, r.y, r.p, r.s, uint8_t(r.pc), uint8_t(r.pc >> 8)};
  std::memcpy(buffer + REGISTERS_OFFSET, registers, sizeof registers);
  buffer[BANK_OFFSET] = Cartridge::currentBank();
  std::memcpy(buffer + RAM_OFFSET, Memory::base(), BLOCK_SIZE);
  if (!hasCartridgeRam()) return STATE_SIZE;
  std::memcpy(buffer + CARTRIDGE_RAM_OFFSET, Memory::base() + CARTRIDGE_RAM_ADDRESS, BLOCK_SIZE);
  return STATE_SIZE_WITH_RAM;
}

const Archive::FailureReports READ_REPORTS = {SOURCE, "Failed to open the file ",
                                              "Save state file has an invalid size.", "Failed to read the file data."};

// Reads a state file, plain or zipped, into buffer; 0 on failure, reported.
// A damaged entry would leave the buffer holding part of an older state,
// which could pass the checks that follow: it is refused before the machine
// is touched.
uint32_t readStateFile(const std::string& fileName, uint8_t* buffer) {
  std::vector<uint8_t> bytes;
  if (!Archive::loadFileOrEntry(fileName, STATE_SIZE_WITH_RAM, bytes, READ_REPORTS)) return 0;
  if (!validSize(uint32_t(bytes.size()))) {
    Log::error("Save state file has an invalid size.", SOURCE);
    return 0;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  return uint32_t(bytes.size());
}

// The state's digest: the characters up to the first zero byte, at most 32.
std::string stateDigest(const uint8_t* buffer) {
  const char* text = reinterpret_cast<const char*>(buffer + DIGEST_OFFSET);
  return std::string(text, strnlen(text, DIGEST_SIZE));
}

void restoreRegisters(const uint8_t* bytes) {
  CpuRegisters& r = Cpu::registers;
  r.a = bytes[0];
  r.x = bytes[1];
  r.y = bytes[2];
  r.p = bytes[3];
  r.s = bytes[4];
  r.pc = uint16_t(bytes[5] | (bytes[6] << 8));
}

}  // namespace

bool save(const std::string& fileName) {
  if (fileName.empty()) {
    Log::error("Filename is invalid.", SOURCE);
    return false;
  }
  uint8_t* buffer = workingBuffer();
  Log::info("Saving game state to file " + fileName + ".");
  uint32_t length = fillBuffer(buffer);
  if (!Archive::compress(fileName, ENTRY_NAME, buffer, length)) {
    Log::error("Failed to compress the save state data to the file " + fileName + ".", SOURCE);
    return false;
  }
  return true;
}

bool load(const std::string& fileName) {
  if (fileName.empty()) {
    Log::error("Filename is invalid.", SOURCE);
    return false;
  }
  uint8_t* buffer = workingBuffer();
  Log::info("Loading game state from file " + fileName + ".");

  uint32_t size = readStateFile(fileName, buffer);
  if (size == 0) return false;

  if (std::memcmp(buffer, MAGIC, MAGIC_SIZE) != 0) {
    Log::error("File is not a valid Korvaxeon save state.", SOURCE);
    return false;
  }

  Machine::reset();
  std::string digest = stateDigest(buffer);
  if (digest != Cartridge::info.digest) {
    Log::error("Load state digest [" + digest + "] does not match loaded cartridge digest [" +
                   Cartridge::info.digest + "].",
               SOURCE);
    return false;
  }

  // With a boot ROM the reset mapped the BIOS; the saved game runs from the
  // cartridge, so map it as the BIOS's hand-over would before restoring.
  if (Bios::enabled) Cartridge::store();

  restoreRegisters(buffer + REGISTERS_OFFSET);
  Cartridge::storeBank(buffer[BANK_OFFSET]);
  std::memcpy(Memory::base(), buffer + RAM_OFFSET, BLOCK_SIZE);
  if (!hasCartridgeRam()) return true;
  if (size != STATE_SIZE_WITH_RAM) {
    Log::error("Save state file has an invalid size.", SOURCE);
    return false;
  }
  std::memcpy(Memory::base() + CARTRIDGE_RAM_ADDRESS, buffer + CARTRIDGE_RAM_OFFSET, BLOCK_SIZE);
  return true;
}

}  // namespace SaveState
