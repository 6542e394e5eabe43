#include "SaveState.h"

#include <cstring>

#include <zlib.h>

#include "Archive.h"
#include "Console.h"
#include "StateIo.h"

namespace SaveState {

namespace {

const char SOURCE[] = "Korvaxeon";
const char MAGIC[] = "KOR-VAXEON STATE";
const char ENTRY_NAME[] = "Save.sav";

const char INVALID_SIZE[] = "Save state file has an invalid size.";
const char NOT_A_STATE[] = "File is not a valid Korvaxeon save state.";
const char DOES_NOT_FIT[] = "Save state file does not fit the loaded cartridge.";
const char DAMAGED[] = "Save state file is damaged: its bytes do not match their CRC-32.";

constexpr uint32_t MAGIC_SIZE = 16;
constexpr uint8_t FORMAT_VERSION = 2;
constexpr uint32_t VERSION_OFFSET = 16;
constexpr uint32_t DIGEST_OFFSET = 21;
constexpr uint32_t DIGEST_SIZE = 32;
constexpr uint32_t TAG_SIZE = 4;
constexpr uint32_t BLOCK_HEAD_SIZE = 8;  // tag and length

// The last block of every state written: the CRC-32 of all the bytes before
// it, so that a state file damaged on disk (an unzipped one has no other
// check) is refused, not loaded with a flipped bit. A loader that does not
// know it skips it; states from before it load unchecked.
const char CHECK_TAG[] = "CRC ";
constexpr uint32_t CHECK_SIZE = 4;
constexpr uint32_t CHECK_BLOCK_SIZE = BLOCK_HEAD_SIZE + CHECK_SIZE;

// Version 1's fixed offsets.
constexpr uint32_t V1_REGISTERS_OFFSET = 53;  // A, X, Y, P, S, PC low, PC high
constexpr uint32_t V1_REGISTERS_SIZE = 7;
constexpr uint32_t V1_BANK_OFFSET = 60;
constexpr uint32_t V1_RAM_OFFSET = 61;
constexpr uint32_t V1_CARTRIDGE_RAM_OFFSET = STATE_SIZE;

constexpr uint16_t CARTRIDGE_RAM_ADDRESS = 0x4000;
constexpr uint32_t BLOCK_SIZE = Cartridge::BANK_SIZE;  // 0x0000-0x3FFF, and each cartridge RAM bank

// The line's clock a reset leaves: the reset sequence's cycles.
constexpr uint32_t RESET_SEQUENCE_CYCLES = 6;

// ---- The blocks

void describeCpu(Console& console, StateIo& io) { console.cpu.describe(io); }

// The High Score Cartridge's battery RAM in 0x0000-0x3FFF is the device's
// own, like the SaveKey's memory: a state does not roll it back.
void describeMemory(Console& console, StateIo& io) {
  const bool keepBattery = io.loading() && console.high_score.mapped();
  uint8_t battery[HighScore::RAM_SIZE];
  uint8_t* batteryRam = console.memory.base() + HighScore::RAM_ADDRESS;
  if (keepBattery) std::memcpy(battery, batteryRam, sizeof battery);
  console.memory.describe(io);
  if (keepBattery) std::memcpy(batteryRam, battery, sizeof battery);
}

void describeCartridge(Console& console, StateIo& io) { console.cartridge.describe(io); }
void describeRiot(Console& console, StateIo& io) { console.riot.describe(io); }
void describePorts(Console& console, StateIo& io) { console.riot.describePorts(io); }
void describeMaria(Console& console, StateIo& io) { console.maria.describe(io); }
void describeTia(Console& console, StateIo& io) { console.tia.describe(io); }
void describePokey(Console& console, StateIo& io) { console.pokey.describe(io); }
void describeMachine(Console& console, StateIo& io) { console.describe(io); }
void describeProcessor(Console& console, StateIo& io) { console.cpu.describeHalt(io); }
void describeSystem(Console& console, StateIo& io) { console.region.describe(io); }
void describeHeldClocks(Console& console, StateIo& io) { console.riot.describeHeldClocks(io); }
void describeSaveKey(Console& console, StateIo& io) { console.save_key.describe(io); }
void describeDevices(Console& console, StateIo& io) { console.ports.describe(io); }
void describeTiaInputs(Console& console, StateIo& io) { console.tia.describeInputs(io); }
void describeFrameClock(Console& console, StateIo& io) { console.ports.describeFrameClock(io); }
// The sound chips and the XM's register a cartridge may carry: an empty block
// for a cartridge without them.
void describeYm2151(Console& console, StateIo& io) {
  if (console.cartridge.info.audio & CART_AUDIO_YM2151) console.ym2151.describe(io);
}
void describeCovox(Console& console, StateIo& io) {
  if (console.cartridge.info.audio & CART_AUDIO_COVOX) console.covox.describe(io);
}
void describeXmControl(Console& console, StateIo& io) {
  if (console.xm.fitted()) console.xm.describe(io);
}

// What a reset gives each part, for the states that lack its block.

// The memory block holds the count as a reset left it showing.
void timerAtReset(Console& console) { console.riot.showStoredCount(); }
// The latches and direction registers as the memory block mirrors them.
void portsFromMemory(Console& console) { console.riot.restorePorts(); }
void mariaAtReset(Console& console) {
  console.maria.clearFrame();
  console.maria.reset();
}
void tiaAtReset(Console& console) {
  console.tia.clearSamples();
  console.tia.reset();
}
// The chips' power-on state; how many the board carries stays.
void pokeyAtReset(Console& console) {
  const int chips = console.pokey.chipCount();
  console.pokey.clearSamples();
  console.pokey.reset();
  console.pokey.setChipCount(chips);
}
void countersAtReset(Console& console) {
  console.state.cycle_counter = RESET_SEQUENCE_CYCLES;
  console.state.frame_counter = 0;
}
void processorRunning(Console& console) { console.cpu.setHalted(false); }
// The system the cartridge and the setting choose, as a reset installs it.
void systemAtReset(Console& console) {
  const TvSystem system = Region::systemFor(console.state.region_choice, console.cartridge.info.region);
  if (system == console.region.state.system) return;
  console.region.reset(system);
  console.maria.clearFrame();
}
void wholeCycle(Console& console) { console.riot.timer.held_clocks = 0; }
// The devices the cartridge and the overrides choose, at rest.
void devicesAtReset(Console& console) { console.ports.applyChoice(console.cartridge.info); }
void inputsAtReset(Console& console) { console.tia.resetInputs(); }
void ym2151AtReset(Console& console) {
  console.ym2151.clearSamples();
  console.ym2151.reset();
}
void covoxAtReset(Console& console) {
  console.covox.clearSamples();
  console.covox.reset();
}
// A state from before the register was built: every built part answered then.
void xmAllOn(Console& console) {
  constexpr uint8_t ALL_ON = XmControl::YM2151 | XmControl::POKEY_AT_0450 | XmControl::HIGH_SCORE;
  if (console.xm.fitted()) console.xm.write(XmControl::ADDRESS, ALL_ON);
}

// clang-format off
const Block BLOCKS[] = {
    {"CPU ", true,  false, describeCpu,        nullptr},
    {"MEM ", true,  false, describeMemory,     nullptr},
    {"CART", true,  false, describeCartridge,  nullptr},
    {"RIOT", false, false, describeRiot,       timerAtReset},
    {"PORT", false, false, describePorts,      portsFromMemory},
    {"MARI", false, false, describeMaria,      mariaAtReset},
    {"TIA ", false, false, describeTia,        tiaAtReset},
    {"POKY", false, false, describePokey,      pokeyAtReset},
    {"MACH", false, false, describeMachine,    countersAtReset},
    {"CPUS", false, false, describeProcessor,  processorRunning},
    {"TVSY", false, true,  describeSystem,     systemAtReset},
    {"HELD", false, false, describeHeldClocks, wholeCycle},
    {"SKEY", false, false, describeSaveKey,    nullptr},
    {"DEVS", false, false, describeDevices,    devicesAtReset},
    {"TIAI", false, false, describeTiaInputs,  inputsAtReset},
    {"PCLK", false, false, describeFrameClock, nullptr},
    {"YM  ", false, false, describeYm2151,     ym2151AtReset},
    {"COVX", false, false, describeCovox,      covoxAtReset},
    {"XCTL", false, true,  describeXmControl,  xmAllOn},
};
// clang-format on
constexpr uint32_t BLOCK_COUNT = sizeof BLOCKS / sizeof BLOCKS[0];

uint32_t measure(const Block& block, Console& console) {
  StateIo io(StateIo::Mode::Measure, nullptr, 0);
  block.describe(console, io);
  return io.length();
}

uint32_t readU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void writeU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// Where each of the table's blocks sits in a version-2 state, and its
// length; nullptr for one the state lacks (or holds in another form).
struct Found {
  const uint8_t* at[BLOCK_COUNT];
  uint32_t length[BLOCK_COUNT];
  uint32_t state_size;  // of the running cartridge's header and blocks, without the check block
};

// nullptr when the blocks fit the loaded cartridge; else why not.
const char* findBlocks(Console& console, const uint8_t* data, uint32_t size, Found& found) {
  found.state_size = BLOCKS_OFFSET;
  for (uint32_t i = 0; i < BLOCK_COUNT; ++i) {
    found.at[i] = nullptr;
    found.length[i] = measure(BLOCKS[i], console);
    found.state_size += BLOCK_HEAD_SIZE + found.length[i];
  }
  uint32_t position = BLOCKS_OFFSET;
  uint32_t next = 0;  // a state holds the blocks in the table's order: the one after the last is tried first
  while (position < size) {
    if (size - position < BLOCK_HEAD_SIZE) return INVALID_SIZE;
    const uint32_t length = readU32(data + position + TAG_SIZE);
    if (length > size - position - BLOCK_HEAD_SIZE) return INVALID_SIZE;
    uint32_t i =
        next < BLOCK_COUNT && std::memcmp(data + position, BLOCKS[next].tag, TAG_SIZE) == 0 ? next : 0;
    while (i < BLOCK_COUNT && std::memcmp(data + position, BLOCKS[i].tag, TAG_SIZE) != 0) ++i;
    if (i < BLOCK_COUNT) {
      if (length == found.length[i]) {
        found.at[i] = data + position + BLOCK_HEAD_SIZE;
      } else if (BLOCKS[i].required) {
        // Saved for another layout of the cartridge (its RAM, say).
        return DOES_NOT_FIT;
      }
      // An optional block of an older form is left out: that part of the
      // machine is as a reset leaves it.
      next = i + 1;
    }
    position += BLOCK_HEAD_SIZE + length;
  }
  for (uint32_t i = 0; i < BLOCK_COUNT; ++i)
    if (BLOCKS[i].required && !found.at[i]) return INVALID_SIZE;
  return nullptr;
}

bool loadBlock(Console& console, const Found& found, uint32_t i) {
  if (!found.at[i]) return true;
  StateIo io(StateIo::Mode::Load, const_cast<uint8_t*>(found.at[i]), found.length[i]);
  BLOCKS[i].describe(console, io);
  return io.ok();
}

// Loads every block found, those whose load does more than set fields last;
// false at the first that holds a value no machine can be in.
bool loadBlocks(Console& console, const Found& found) {
  for (bool last : {false, true})
    for (uint32_t i = 0; i < BLOCK_COUNT; ++i)
      if (BLOCKS[i].goes_last == last && !loadBlock(console, found, i)) return false;
  return true;
}

// The backup was written by write for this cartridge: it always loads.
void loadBackup(Console& console, const std::vector<uint8_t>& backup, uint32_t size) {
  Found found;
  if (findBlocks(console, backup.data(), size, found) == nullptr) loadBlocks(console, found);
}

// What the blocks a state lacks leave their parts; then the devices the ports
// now hold are attached, as a reset attaches them.
void settle(Console& console, const Found* found) {
  for (uint32_t i = 0; i < BLOCK_COUNT; ++i)
    if ((!found || !found->at[i]) && BLOCKS[i].absent) BLOCKS[i].absent(console);
  if (console.ports.device(0) == Controller::SaveKey || console.ports.device(1) == Controller::SaveKey)
    console.save_key.attach();
  console.state.active = true;
}

// With a boot ROM that still answers, the saved game runs from the
// cartridge: it is mapped as the BIOS's hand-over maps it.
void handOver(Console& console) {
  console.cartridge.store();
  console.state.bios_mapped = false;
}

void restoreVersion1(Console& console, const uint8_t* data, uint32_t size) {
  if (console.state.bios_mapped) handOver(console);
  StateIo registers(StateIo::Mode::Load, const_cast<uint8_t*>(data + V1_REGISTERS_OFFSET), V1_REGISTERS_SIZE);
  console.cpu.describe(registers);
  console.cartridge.storeBank(data[V1_BANK_OFFSET]);
  StateIo memory(StateIo::Mode::Load, const_cast<uint8_t*>(data + V1_RAM_OFFSET), BLOCK_SIZE);
  describeMemory(console, memory);
  if (console.cartridge.hasRamAt4000() && size == STATE_SIZE_WITH_RAM)
    std::memcpy(console.memory.base() + CARTRIDGE_RAM_ADDRESS, data + V1_CARTRIDGE_RAM_OFFSET, BLOCK_SIZE);
  settle(console, nullptr);
}

bool isVersion1Size(uint32_t size) { return size == STATE_SIZE || size == STATE_SIZE_WITH_RAM; }

uint32_t crcOf(const uint8_t* data, uint32_t size) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), data, size));
}

// A state ending in a check block whose CRC-32 does not match the bytes before it.
bool damaged(const uint8_t* data, uint32_t size) {
  if (size < BLOCKS_OFFSET + CHECK_BLOCK_SIZE) return false;
  const uint8_t* check = data + size - CHECK_BLOCK_SIZE;
  if (std::memcmp(check, CHECK_TAG, TAG_SIZE) != 0 || readU32(check + TAG_SIZE) != CHECK_SIZE) return false;
  return readU32(check + BLOCK_HEAD_SIZE) != crcOf(data, size - CHECK_BLOCK_SIZE);
}

// The header and the table's blocks, without the check block: the bytes
// written, or 0 when capacity is short.
uint32_t writeBlocks(Console& console, uint8_t* out, uint32_t capacity) {
  if (capacity < BLOCKS_OFFSET) return 0;
  std::memset(out, 0, BLOCKS_OFFSET);
  std::memcpy(out, MAGIC, MAGIC_SIZE);
  out[VERSION_OFFSET] = FORMAT_VERSION;
  const std::string& digest = console.cartridge.info.digest;
  std::memcpy(out + DIGEST_OFFSET, digest.data(), digest.size() < DIGEST_SIZE ? digest.size() : DIGEST_SIZE);
  uint32_t length = BLOCKS_OFFSET;
  for (const Block& block : BLOCKS) {
    if (capacity - length < BLOCK_HEAD_SIZE) return 0;
    StateIo io(StateIo::Mode::Save, out + length + BLOCK_HEAD_SIZE, capacity - length - BLOCK_HEAD_SIZE);
    block.describe(console, io);
    if (!io.ok()) return 0;
    std::memcpy(out + length, block.tag, TAG_SIZE);
    writeU32(out + length + TAG_SIZE, io.length());
    length += BLOCK_HEAD_SIZE + io.length();
  }
  return length;
}

bool refuse(std::string* why, const std::string& sentence) {
  if (why) *why = sentence;
  return false;
}

}  // namespace

const Block* blocks(uint32_t& count) {
  count = BLOCK_COUNT;
  return BLOCKS;
}

uint32_t blockSize(const Block& block, Console& console) { return measure(block, console); }

uint32_t size(Console& console) {
  if (!console.cartridge.isLoaded()) return 0;
  uint32_t total = BLOCKS_OFFSET;
  for (const Block& block : BLOCKS) total += BLOCK_HEAD_SIZE + measure(block, console);
  return total;
}

uint32_t write(Console& console, uint8_t* out, uint32_t capacity) {
  if (!console.cartridge.isLoaded() || !out) return 0;
  return writeBlocks(console, out, capacity);
}

namespace {

// Ends a state bound for a file with its check block; false when there is no room.
bool appendCheck(uint8_t* out, uint32_t& length, uint32_t capacity) {
  if (length == 0 || capacity - length < CHECK_BLOCK_SIZE) return false;
  std::memcpy(out + length, CHECK_TAG, TAG_SIZE);
  writeU32(out + length + TAG_SIZE, CHECK_SIZE);
  writeU32(out + length + BLOCK_HEAD_SIZE, crcOf(out, length));
  length += CHECK_BLOCK_SIZE;
  return true;
}

}  // namespace

bool read(Console& console, const uint8_t* data, uint32_t size, std::vector<uint8_t>& backup,
          std::string* why) {
  if (!console.cartridge.isLoaded()) return refuse(why, "No cartridge is loaded to take the save state.");
  if (!data || size <= BLOCKS_OFFSET || size > MAX_STATE_SIZE) return refuse(why, INVALID_SIZE);
  // Everything the layout says is checked before the machine is touched. A
  // version-1 state's version byte was never examined; its size tells it.
  const bool tagged = data[VERSION_OFFSET] == FORMAT_VERSION;
  if (!tagged && !isVersion1Size(size)) return refuse(why, INVALID_SIZE);
  if (std::memcmp(data, MAGIC, MAGIC_SIZE) != 0) return refuse(why, NOT_A_STATE);
  // Damage first: a flipped bit in the digest is not another cartridge's state.
  if (tagged && damaged(data, size)) return refuse(why, DAMAGED);
  // The state's digest: the characters up to the first zero byte, at most 32.
  const char* digest = reinterpret_cast<const char*>(data + DIGEST_OFFSET);
  const size_t digestLength = strnlen(digest, DIGEST_SIZE);
  const std::string& running = console.cartridge.info.digest;
  if (digestLength != running.size() || std::memcmp(digest, running.data(), digestLength) != 0)
    return refuse(why, "Load state digest [" + std::string(digest, digestLength) +
                           "] does not match loaded cartridge digest [" + running + "].");

  if (!tagged) {
    // Without its RAM the state cannot give the cartridge's 0x4000-0x7FFF.
    if (console.cartridge.hasRamAt4000() && size != STATE_SIZE_WITH_RAM) return refuse(why, INVALID_SIZE);
    restoreVersion1(console, data, size);  // every byte of it is a value the machine can hold
    return true;
  }

  Found found;
  if (const char* problem = findBlocks(console, data, size, found)) return refuse(why, problem);

  // The values: each block is loaded as it is checked, over a copy of the
  // running state that comes back when one fails (in memory only: it needs
  // no check block).
  const uint32_t backupSize = found.state_size;
  if (backup.size() < backupSize) backup.resize(backupSize);
  writeBlocks(console, backup.data(), backupSize);
  if (console.state.bios_mapped) {
    // The hand-over remaps the cartridge, which no backup undoes: the state
    // is tried first, and the boot ROM mapped back when it fails.
    const bool fits = loadBlocks(console, found);
    loadBackup(console, backup, backupSize);
    if (!fits) {
      console.bios.store();
      return refuse(why, NOT_A_STATE);
    }
    handOver(console);
  }
  if (!loadBlocks(console, found)) {
    loadBackup(console, backup, backupSize);
    return refuse(why, NOT_A_STATE);
  }
  settle(console, &found);
  return true;
}

bool save(Console& console, const std::string& fileName) {
  if (fileName.empty()) {
    console.log.error("Filename is invalid.", SOURCE);
    return false;
  }
  console.log.info("Saving game state to file " + fileName + ".");
  // A file leaves the program's hands, so it carries the check the states
  // kept in memory (rewind, run-ahead: one a frame) do without.
  std::vector<uint8_t> bytes(console.stateSize() + CHECK_BLOCK_SIZE);
  uint32_t length = console.saveState(bytes.data(), uint32_t(bytes.size()));
  if (!appendCheck(bytes.data(), length, uint32_t(bytes.size())) ||
      !Archive::compress(fileName, ENTRY_NAME, bytes.data(), length, &console.log)) {
    console.log.error("Failed to compress the save state data to the file " + fileName + ".", SOURCE);
    return false;
  }
  return true;
}

const Archive::FailureReports READ_REPORTS = {SOURCE, "Failed to open the file ", INVALID_SIZE,
                                              "Failed to read the file data."};

namespace {

// Why a state file could not be read, as a sentence.
const char* readFailure(FileIo::ReadResult result) {
  switch (result) {
    case FileIo::ReadResult::Missing: return "There is no such file.";
    case FileIo::ReadResult::CannotOpen: return "The file may not be read.";
    case FileIo::ReadResult::NotRegular: return "It is not a regular file.";
    case FileIo::ReadResult::TooLarge: return "The file is larger than any save state.";
    case FileIo::ReadResult::Failed: return "The zip archive is damaged or holds no save state.";
    case FileIo::ReadResult::Ok: break;
  }
  return "";
}

}  // namespace

bool load(Console& console, const std::string& fileName, std::string* why) {
  std::string reason;
  if (!why) why = &reason;
  if (fileName.empty()) {
    console.log.error("Filename is invalid.", SOURCE);
    *why = "No file was named.";
    return false;
  }
  console.log.info("Loading game state from file " + fileName + ".");
  // A damaged entry is refused whole by the read, before the machine is touched.
  std::vector<uint8_t> bytes;
  const FileIo::ReadResult read =
      Archive::readFileOrEntry(fileName, MAX_STATE_SIZE, bytes, Archive::EntryNames(), &console.log);
  if (!Archive::reportRead(read, fileName, READ_REPORTS, &console.log)) {
    *why = readFailure(read);
    return false;
  }
  if (!console.loadState(bytes.data(), uint32_t(bytes.size()), why)) {
    console.log.error(*why, SOURCE);
    return false;
  }
  return true;
}

}  // namespace SaveState
