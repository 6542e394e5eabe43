#include "SaveState.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Archive.h"
#include "Console.h"

namespace SaveState {

void BlockWriter::bytes(const uint8_t* data, uint32_t count) {
  std::memcpy(out + length, data, count);
  length += count;
}

void BlockReader::bytes(uint8_t* data, uint32_t count) {
  std::memcpy(data, in + position, count);
  position += count;
}

namespace {

const char SOURCE[] = "Korvaxeon";
const char MAGIC[] = "KOR-VAXEON STATE";
const char ENTRY_NAME[] = "Save.sav";

constexpr uint32_t MAGIC_SIZE = 16;
constexpr uint8_t FORMAT_VERSION = 2;
constexpr uint32_t VERSION_OFFSET = 16;
constexpr uint32_t DIGEST_OFFSET = 21;
constexpr uint32_t DIGEST_SIZE = 32;
constexpr uint32_t TAG_SIZE = 4;
constexpr uint32_t BLOCK_HEAD_SIZE = 8;  // tag and length

// Version 1's fixed offsets.
constexpr uint32_t V1_REGISTERS_OFFSET = 53;  // A, X, Y, P, S, PC low, PC high
constexpr uint32_t V1_BANK_OFFSET = 60;
constexpr uint32_t V1_RAM_OFFSET = 61;
constexpr uint32_t V1_CARTRIDGE_RAM_OFFSET = STATE_SIZE;

constexpr uint16_t CARTRIDGE_RAM_ADDRESS = 0x4000;
constexpr uint32_t BLOCK_SIZE = Cartridge::BANK_SIZE;  // 0x0000-0x3FFF, and each cartridge RAM bank

// ---- The blocks

uint32_t cpuSize(Console&) { return 7; }
void saveCpu(Console& console, BlockWriter& out) {
  const CpuRegisters& r = console.cpu.registers;
  out.u8(r.a);
  out.u8(r.x);
  out.u8(r.y);
  out.u8(r.p);
  out.u8(r.s);
  out.u16(r.pc);
}
void loadCpu(Console& console, BlockReader& in) {
  CpuRegisters& r = console.cpu.registers;
  r.a = in.u8();
  r.x = in.u8();
  r.y = in.u8();
  // Taken as PLP takes a byte: whatever wrote the file, bits 4 and 5 are the chip's.
  r.p = Cpu::statusFromByte(in.u8());
  r.s = in.u8();
  r.pc = in.u16();
}

// 0x0000-0x3FFF: console RAM, the chips' register bytes, the RIOT's ports and
// direction registers. The High Score Cartridge's battery RAM in there is
// the device's own, like the SaveKey's memory, and a state does not roll it back.
uint32_t memorySize(Console&) { return BLOCK_SIZE; }
void saveMemory(Console& console, BlockWriter& out) { out.bytes(console.memory.base(), BLOCK_SIZE); }
void loadMemory(Console& console, BlockReader& in) {
  uint8_t battery[HighScore::RAM_SIZE];
  uint8_t* highScoreRam = console.memory.base() + HighScore::RAM_ADDRESS;
  if (console.high_score.mapped()) std::memcpy(battery, highScoreRam, sizeof battery);
  in.bytes(console.memory.base(), BLOCK_SIZE);
  console.riot.restorePorts();
  if (console.high_score.mapped()) std::memcpy(highScoreRam, battery, sizeof battery);
}

// The bank, the RAM bank and every cartridge RAM.
uint32_t cartridgeSize(Console& console) {
  uint32_t size = 2;
  if (console.cartridge.hasRamAt4000()) size += BLOCK_SIZE;
  if (console.cartridge.hiddenRamBank()) size += BLOCK_SIZE;
  return size;
}
void saveCartridge(Console& console, BlockWriter& out) {
  out.u8(console.cartridge.currentBank());
  out.u8(console.cartridge.currentRamBank());
  if (console.cartridge.hasRamAt4000()) out.bytes(console.memory.base() + CARTRIDGE_RAM_ADDRESS, BLOCK_SIZE);
  if (uint8_t* hidden = console.cartridge.hiddenRamBank()) out.bytes(hidden, BLOCK_SIZE);
}
void loadCartridge(Console& console, BlockReader& in) {
  console.cartridge.storeBank(in.u8());
  const uint8_t ramBank = in.u8();
  if (console.cartridge.hasRamAt4000()) in.bytes(console.memory.base() + CARTRIDGE_RAM_ADDRESS, BLOCK_SIZE);
  if (uint8_t* hidden = console.cartridge.hiddenRamBank()) {
    in.bytes(hidden, BLOCK_SIZE);
    console.cartridge.restoreRamBank(ramBank);
  }
}

uint32_t riotSize(Console&) { return 8; }
void saveRiot(Console& console, BlockWriter& out) {
  const RiotTimer& t = console.riot.timer;
  out.u8(t.running);
  out.u32(uint32_t(t.clocks));
  out.u16(t.interval);
  out.u8(t.expired);
}
void loadRiot(Console& console, BlockReader& in) {
  RiotTimer& t = console.riot.timer;
  t.running = in.u8() != 0;
  t.clocks = int32_t(in.u32());
  t.interval = in.u16();
  t.expired = in.u8() != 0;
  console.riot.showStoredCount();  // the memory block holds the count as it was saved
}
// The count divides by the interval: only the chip's four, or none on a
// timer never started.
bool acceptsRiot(Console&, BlockReader& in) {
  const bool running = in.u8() != 0;
  in.u32();
  const uint16_t interval = in.u16();
  return interval == 1 || interval == 8 || interval == 64 || interval == 1024 || (interval == 0 && !running);
}

// The Maria clocks of a held processor short of a whole cycle, which the
// timer counts on with; a state without them starts on a whole cycle.
uint32_t heldClocksSize(Console&) { return 1; }
void saveHeldClocks(Console& console, BlockWriter& out) { out.u8(console.riot.timer.held_clocks); }
void loadHeldClocks(Console& console, BlockReader& in) { console.riot.timer.held_clocks = in.u8(); }
bool acceptsHeldClocks(Console&, BlockReader& in) { return in.u8() < Console::CLOCKS_PER_CYCLE; }

// The I/O side's latches and direction registers, given back through the
// port writes so that the devices on the ports see them as the program set them.
uint32_t portsSize(Console&) { return 4; }
void savePorts(Console& console, BlockWriter& out) {
  const RiotPorts& p = console.riot.ports;
  out.u8(p.a_latch);
  out.u8(p.a_direction);
  out.u8(p.b_latch);
  out.u8(p.b_direction);
}
void loadPorts(Console& console, BlockReader& in) {
  for (uint16_t address : {Riot::SWCHA, Riot::CTLSWA, Riot::SWCHB, Riot::CTLSWB})
    console.riot.writePort(address, in.u8());
}

// The ports' devices: which device sits in each, the paddles' positions, the
// motion devices' counters and the clocked pads' protocol state. A state
// without the block keeps the devices the reset chose, at rest.
constexpr uint32_t DEVICE_PORT_SIZE = 28;
uint32_t devicesSize(Console&) { return 2 * DEVICE_PORT_SIZE; }
void saveDevices(Console& console, BlockWriter& out) {
  for (const PortState& p : console.ports.state.port) {
    out.u8(uint8_t(p.device));
    out.u8(p.input.paddle[0]);
    out.u8(p.input.paddle[1]);
    out.u32(uint32_t(p.motion.x));
    out.u32(uint32_t(p.motion.y));
    out.u32(uint32_t(p.motion.step_x));
    out.u32(uint32_t(p.motion.step_y));
    out.u8(uint8_t((p.motion.x_forward ? 1 : 0) | (p.motion.y_forward ? 2 : 0)));
    out.u8(p.clocked.last_pins);
    out.u8(p.clocked.step);
    out.u32(p.clocked.shift);
    out.u16(0);  // spare
  }
}
void loadDevices(Console& console, BlockReader& in) {
  bool saveKeyArrives = false;
  for (PortState& p : console.ports.state.port) {
    const uint8_t device = in.u8();
    saveKeyArrives |= device == uint8_t(Controller::SaveKey) && p.device != Controller::SaveKey;
    if (device < CONTROLLER_COUNT) p.device = Controller(device);  // else the reset's choice stays
    p.input.paddle[0] = in.u8();
    p.input.paddle[1] = in.u8();
    p.motion.x = int32_t(in.u32());
    p.motion.y = int32_t(in.u32());
    p.motion.step_x = int32_t(in.u32());
    p.motion.step_y = int32_t(in.u32());
    const uint8_t forward = in.u8();
    p.motion.x_forward = forward & 1;
    p.motion.y_forward = (forward & 2) != 0;
    p.clocked.last_pins = uint8_t(in.u8() & ALL_PINS);
    p.clocked.step = in.u8();
    p.clocked.shift = in.u32();
    in.u16();
  }
  if (saveKeyArrives) console.save_key.attach();  // the reset attached it when it was already there
}

uint32_t mariaSize(Console&) { return 24 + 2 * LINE_BUFFER_SIZE; }
void saveMaria(Console& console, BlockWriter& out) {
  const MariaState& m = console.maria.state;
  out.u16(m.line_number);
  out.u32(uint32_t(m.dma_cost));
  out.u8(m.dli_pending);
  out.u16(m.zone_entry);
  out.u8(m.holey16);
  out.u8(m.holey8);
  out.u8(uint8_t(m.zone_offset));
  out.u16(m.list_pointer);
  for (int b = 0; b < 2; ++b) out.bytes(m.line_buffer[b], LINE_BUFFER_SIZE);
  for (uint16_t line : m.buffer_line) out.u16(line);
  out.u8(m.building);
  out.u16(m.graphics_pointer);
  out.u8(m.palette_bits);
  out.u8(m.line_position);
  out.u8(m.write_mode);
}
void loadMaria(Console& console, BlockReader& in) {
  MariaState& m = console.maria.state;
  m.line_number = in.u16();
  m.dma_cost = int32_t(in.u32());
  m.dli_pending = in.u8() != 0;
  m.zone_entry = in.u16();
  m.holey16 = in.u8();
  m.holey8 = in.u8();
  m.zone_offset = int8_t(in.u8());
  m.list_pointer = in.u16();
  for (int b = 0; b < 2; ++b) in.bytes(m.line_buffer[b], LINE_BUFFER_SIZE);
  for (uint16_t& line : m.buffer_line) line = in.u16();
  m.building = uint8_t(in.u8() & 1);
  m.graphics_pointer = in.u16();
  m.palette_bits = in.u8();
  m.line_position = in.u8();
  m.write_mode = in.u8();
}

constexpr uint32_t TIA_CHANNEL_SIZE = 18;
uint32_t tiaSize(Console&) { return 2 * TIA_CHANNEL_SIZE + 4; }
void saveTia(Console& console, BlockWriter& out) {
  for (const TiaChannel& c : console.tia.state.channel) {
    out.u8(c.tone_control);
    out.u8(c.divider_value);
    out.u8(c.volume_level);
    out.u8(c.divider_max);
    out.u8(c.divider_count);
    out.u8(c.output_level);
    out.u32(uint32_t(c.poly4_position));
    out.u32(uint32_t(c.poly5_position));
    out.u32(uint32_t(c.poly9_position));
  }
  out.u32(uint32_t(console.tia.sample_position));
}
void loadTia(Console& console, BlockReader& in) {
  for (TiaChannel& c : console.tia.state.channel) {
    c.tone_control = in.u8();
    c.divider_value = in.u8();
    c.volume_level = in.u8();
    c.divider_max = in.u8();
    c.divider_count = in.u8();
    c.output_level = in.u8();
    c.poly4_position = int32_t(in.u32());
    c.poly5_position = int32_t(in.u32());
    c.poly9_position = int32_t(in.u32());
  }
  console.tia.sample_position = int32_t(in.u32());
}

constexpr uint32_t POKEY_CHIP_SIZE = 84;
uint32_t pokeySize(Console&) { return 1 + POKEY_MAX_CHIPS * POKEY_CHIP_SIZE + 4; }
void savePokey(Console& console, BlockWriter& out) {
  out.u8(uint8_t(console.pokey.chipCount()));
  for (const PokeyState& s : console.pokey.chips) {
    out.bytes(s.audf, POKEY_CHANNELS);
    out.bytes(s.audc, POKEY_CHANNELS);
    out.u8(s.audctl);
    out.u8(s.skctl);
    out.u8(s.irqen);
    out.u8(s.irqst);
    out.u32(uint32_t(s.base_multiplier));
    out.u32(uint32_t(s.noise_length));
    for (int k = 0; k < POKEY_CHANNELS; ++k) out.u32(s.channel_period[k]);
    for (int k = 0; k < POKEY_CHANNELS; ++k) out.u32(s.channel_count[k]);
    out.bytes(s.channel_bit, POKEY_CHANNELS);
    out.bytes(s.channel_level, POKEY_CHANNELS);
    out.u32(s.sample_counter);
    out.u32(uint32_t(s.sample_period));
    out.u32(s.elapsed_clocks);
    out.u32(uint32_t(s.poly4_index));
    out.u32(uint32_t(s.poly5_index));
    out.u32(uint32_t(s.noise_index));
  }
  out.u32(uint32_t(console.pokey.sample_position));
}

// Indexes are taken modulo their tables, so no file can point a chip past them.
int32_t below(uint32_t value, uint32_t limit) { return int32_t(value % limit); }

void loadPokey(Console& console, BlockReader& in) {
  console.pokey.setChipCount(in.u8());
  for (PokeyState& s : console.pokey.chips) {
    in.bytes(s.audf, POKEY_CHANNELS);
    in.bytes(s.audc, POKEY_CHANNELS);
    s.audctl = in.u8();
    s.skctl = in.u8();
    s.irqen = in.u8();
    s.irqst = in.u8();
    s.base_multiplier = int32_t(in.u32());
    s.noise_length = in.u32() == POKEY_NOISE9_TABLE_SIZE ? POKEY_NOISE9_TABLE_SIZE : POKEY_NOISE_TABLE_SIZE;
    for (int k = 0; k < POKEY_CHANNELS; ++k) s.channel_period[k] = in.u32();
    for (int k = 0; k < POKEY_CHANNELS; ++k) s.channel_count[k] = in.u32();
    in.bytes(s.channel_bit, POKEY_CHANNELS);
    in.bytes(s.channel_level, POKEY_CHANNELS);
    s.sample_counter = in.u32();
    s.sample_period = int32_t(in.u32());
    s.elapsed_clocks = in.u32();
    s.poly4_index = below(in.u32(), 15);
    s.poly5_index = below(in.u32(), 31);
    s.noise_index = below(in.u32(), uint32_t(s.noise_length));
  }
  console.pokey.sample_position = below(in.u32(), SAMPLE_BUFFER_SIZE);
}

// The processor's state besides its registers: bit 0, halted by a halting
// opcode. The interrupts it takes are the chips' (Maria's pending
// display-list interrupt, the POKEY's IRQ line) and travel in their blocks.
constexpr uint8_t CPU_HALTED = 0x01;
uint32_t processorSize(Console&) { return 1; }
void saveProcessor(Console& console, BlockWriter& out) { out.u8(console.cpu.halted() ? CPU_HALTED : 0); }
void loadProcessor(Console& console, BlockReader& in) { console.cpu.setHalted(in.u8() & CPU_HALTED); }

// The television system the machine ran on. The reset a restore starts from
// installs it (see systemOfState), so the load itself has nothing left to do.
uint32_t systemSize(Console&) { return 1; }
void saveSystem(Console& console, BlockWriter& out) { out.u8(uint8_t(console.region.state.system)); }
void loadSystem(Console&, BlockReader&) {}
bool acceptsSystem(Console&, BlockReader& in) {
  const uint8_t system = in.u8();
  return system == uint8_t(TvSystem::Ntsc) || system == uint8_t(TvSystem::Pal);
}

uint32_t machineSize(Console&) { return 5; }
void saveMachine(Console& console, BlockWriter& out) {
  out.u32(console.state.cycle_counter);
  out.u8(console.state.frame_counter);
}
void loadMachine(Console& console, BlockReader& in) {
  console.state.cycle_counter = in.u32();
  console.state.frame_counter = in.u8();
}

// The SaveKey's EEPROM in the middle of a transfer: the lines, the byte on
// its way, the address pointer and the page a write is filling. Its memory
// is the device's own, kept in its file, and a state does not roll it back.
uint32_t saveKeySize(Console&) { return 13 + 8 + SaveKey::PAGE_SIZE; }
void saveSaveKey(Console& console, BlockWriter& out) {
  const SaveKeyBus& b = console.save_key.bus;
  for (bool flag : {b.scl, b.sda}) out.u8(flag);
  out.u8(b.phase);
  out.u8(b.bit_count);
  out.u8(b.shift);
  for (bool flag : {b.sending, b.ack_slot, b.master_acked, b.pulling_low}) out.u8(flag);
  out.u16(b.pointer);
  out.u16(b.page_base);
  out.u32(uint32_t(b.page_pending));
  out.u32(uint32_t(b.page_pending >> 32));
  out.bytes(b.page, SaveKey::PAGE_SIZE);
}
void loadSaveKey(Console& console, BlockReader& in) {
  SaveKeyBus& b = console.save_key.bus;
  b.scl = in.u8();
  b.sda = in.u8();
  b.phase = in.u8();
  b.bit_count = in.u8();
  b.shift = in.u8();
  b.sending = in.u8();
  b.ack_slot = in.u8();
  b.master_acked = in.u8();
  b.pulling_low = in.u8();
  b.pointer = in.u16();
  b.page_base = in.u16();
  const uint32_t low = in.u32();
  b.page_pending = uint64_t(in.u32()) << 32 | low;
  in.bytes(b.page, SaveKey::PAGE_SIZE);
}
bool acceptsSaveKey(Console&, BlockReader& in) {
  in.position = 2;
  const uint8_t phase = in.u8();
  const uint8_t bitCount = in.u8();
  in.position = 9;
  const uint16_t pointer = in.u16();
  const uint16_t pageBase = in.u16();
  return phase <= SaveKey::READING && bitCount <= 8 && pointer < SaveKey::SIZE && pageBase < SaveKey::SIZE &&
         pageBase % SaveKey::PAGE_SIZE == 0;
}

// clang-format off
const Block BLOCKS[] = {
    {"CPU ", true,  cpuSize,        saveCpu,        loadCpu,        nullptr},
    {"MEM ", true,  memorySize,     saveMemory,     loadMemory,     nullptr},
    {"CART", true,  cartridgeSize,  saveCartridge,  loadCartridge,  nullptr},
    {"RIOT", false, riotSize,       saveRiot,       loadRiot,       acceptsRiot},
    {"PORT", false, portsSize,      savePorts,      loadPorts,      nullptr},
    {"MARI", false, mariaSize,      saveMaria,      loadMaria,      nullptr},
    {"TIA ", false, tiaSize,        saveTia,        loadTia,        nullptr},
    {"POKY", false, pokeySize,      savePokey,      loadPokey,      nullptr},
    {"MACH", false, machineSize,    saveMachine,    loadMachine,    nullptr},
    {"CPUS", false, processorSize,  saveProcessor,  loadProcessor,  nullptr},
    {"TVSY", false, systemSize,     saveSystem,     loadSystem,     acceptsSystem},
    {"HELD", false, heldClocksSize, saveHeldClocks, loadHeldClocks, acceptsHeldClocks},
    {"SKEY", false, saveKeySize,    saveSaveKey,    loadSaveKey,    acceptsSaveKey},
    {"DEVS", false, devicesSize,    saveDevices,    loadDevices,    nullptr},
};
// clang-format on
constexpr uint32_t BLOCK_COUNT = sizeof BLOCKS / sizeof BLOCKS[0];

uint32_t blockIndex(const char* tag) {
  uint32_t i = 0;
  while (i < BLOCK_COUNT && std::memcmp(BLOCKS[i].tag, tag, TAG_SIZE) != 0) ++i;
  return i;
}
const uint32_t SYSTEM_BLOCK = blockIndex("TVSY");

// ---- Writing

uint32_t fillBuffer(Console& console, uint8_t* buffer) {
  std::memset(buffer, 0, BLOCKS_OFFSET);
  std::memcpy(buffer, MAGIC, MAGIC_SIZE);
  buffer[VERSION_OFFSET] = FORMAT_VERSION;
  const std::string& digest = console.cartridge.info.digest;
  std::memcpy(buffer + DIGEST_OFFSET, digest.data(),
              digest.size() < DIGEST_SIZE ? digest.size() : DIGEST_SIZE);
  uint32_t length = BLOCKS_OFFSET;
  for (const Block& block : BLOCKS) {
    BlockWriter body{buffer + length + BLOCK_HEAD_SIZE};
    block.save(console, body);
    BlockWriter head{buffer + length};
    head.bytes(reinterpret_cast<const uint8_t*>(block.tag), TAG_SIZE);
    head.u32(body.length);
    length += BLOCK_HEAD_SIZE + body.length;
  }
  return length;
}

// ---- Reading

const Archive::FailureReports READ_REPORTS = {SOURCE, "Failed to open the file ",
                                              "Save state file has an invalid size.",
                                              "Failed to read the file data."};

// Reads a state file, plain or zipped, into buffer; 0 on failure, reported.
// A damaged entry would leave the buffer holding part of an older state,
// which could pass the checks that follow: it is refused before the machine
// is touched.
uint32_t readStateFile(Console& console, const std::string& fileName, uint8_t* buffer) {
  std::vector<uint8_t> bytes;
  if (!Archive::loadFileOrEntry(fileName, MAX_STATE_SIZE, bytes, READ_REPORTS, &console.log)) return 0;
  if (bytes.size() <= BLOCKS_OFFSET || bytes.size() > MAX_STATE_SIZE) {
    console.log.error("Save state file has an invalid size.", SOURCE);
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

bool isVersion1Size(uint32_t size) { return size == STATE_SIZE || size == STATE_SIZE_WITH_RAM; }

// False, reported, when a block found holds values no machine can be in.
bool blocksAcceptable(Console& console, const uint8_t* const (&found)[BLOCK_COUNT]) {
  for (uint32_t i = 0; i < BLOCK_COUNT; ++i) {
    if (!found[i] || !BLOCKS[i].accepts) continue;
    BlockReader in{found[i]};
    if (!BLOCKS[i].accepts(console, in)) {
      console.log.error("File is not a valid Korvaxeon save state.", SOURCE);
      return false;
    }
  }
  return true;
}

// Where each of the table's blocks sits in a version-2 state; nullptr for
// one the file lacks. False, reported, when the blocks do not fit the
// running cartridge or the file is cut short.
bool findBlocks(Console& console, const uint8_t* buffer, uint32_t size,
                const uint8_t* (&found)[BLOCK_COUNT]) {
  for (const uint8_t*& block : found) block = nullptr;
  uint32_t position = BLOCKS_OFFSET;
  while (position < size) {
    if (size - position < BLOCK_HEAD_SIZE) {
      console.log.error("Save state file has an invalid size.", SOURCE);
      return false;
    }
    BlockReader head{buffer + position + TAG_SIZE};
    const uint32_t length = head.u32();
    if (length > size - position - BLOCK_HEAD_SIZE) {
      console.log.error("Save state file has an invalid size.", SOURCE);
      return false;
    }
    for (uint32_t i = 0; i < BLOCK_COUNT; ++i) {
      if (std::memcmp(buffer + position, BLOCKS[i].tag, TAG_SIZE) != 0) continue;
      if (length == BLOCKS[i].size(console)) {
        found[i] = buffer + position + BLOCK_HEAD_SIZE;
      } else if (BLOCKS[i].required) {
        // Saved for another layout of the cartridge (its RAM, say).
        console.log.error("Save state file does not fit the loaded cartridge.", SOURCE);
        return false;
      }
      // An optional block of an older form is left out: that part of the
      // machine starts from its reset.
    }
    position += BLOCK_HEAD_SIZE + length;
  }
  for (uint32_t i = 0; i < BLOCK_COUNT; ++i) {
    if (BLOCKS[i].required && !found[i]) {
      console.log.error("Save state file has an invalid size.", SOURCE);
      return false;
    }
  }
  return blocksAcceptable(console, found);
}

// The reset a restore starts from, to the system the state ran on when it
// says (a state of the other system switches the machine to it); with a
// boot ROM the reset mapped the BIOS, and the saved game runs from the
// cartridge, so it is mapped as the BIOS's hand-over would before restoring.
void resetForRestore(Console& console, const uint8_t* systemBlock) {
  if (systemBlock)
    console.resetAs(TvSystem(systemBlock[0]));
  else
    console.reset();
  if (console.bios.enabled) console.cartridge.store();
  console.riot.timer.held_clocks = 0;
}

void restoreVersion1(Console& console, const uint8_t* buffer, uint32_t size) {
  resetForRestore(console, nullptr);
  BlockReader registers{buffer + V1_REGISTERS_OFFSET};
  loadCpu(console, registers);
  console.cartridge.storeBank(buffer[V1_BANK_OFFSET]);
  std::memcpy(console.memory.base(), buffer + V1_RAM_OFFSET, BLOCK_SIZE);
  if (console.cartridge.hasRamAt4000() && size == STATE_SIZE_WITH_RAM)
    std::memcpy(console.memory.base() + CARTRIDGE_RAM_ADDRESS, buffer + V1_CARTRIDGE_RAM_OFFSET, BLOCK_SIZE);
}

}  // namespace

const Block* blocks(uint32_t& count) {
  count = BLOCK_COUNT;
  return BLOCKS;
}

bool save(Console& console, const std::string& fileName) {
  if (fileName.empty()) {
    console.log.error("Filename is invalid.", SOURCE);
    return false;
  }
  std::vector<uint8_t> bytes(MAX_STATE_SIZE);
  uint8_t* buffer = bytes.data();
  console.log.info("Saving game state to file " + fileName + ".");
  uint32_t length = fillBuffer(console, buffer);
  if (!Archive::compress(fileName, ENTRY_NAME, buffer, length, &console.log)) {
    console.log.error("Failed to compress the save state data to the file " + fileName + ".", SOURCE);
    return false;
  }
  return true;
}

bool load(Console& console, const std::string& fileName) {
  if (fileName.empty()) {
    console.log.error("Filename is invalid.", SOURCE);
    return false;
  }
  std::vector<uint8_t> bytes(MAX_STATE_SIZE);
  uint8_t* buffer = bytes.data();
  console.log.info("Loading game state from file " + fileName + ".");
  const uint32_t size = readStateFile(console, fileName, buffer);
  if (size == 0) return false;

  // Everything is checked before the machine is touched: a refused state
  // leaves the game in progress running. A version-1 state's version byte
  // was never examined; its size tells it.
  const bool tagged = buffer[VERSION_OFFSET] == FORMAT_VERSION;
  if (!tagged && !isVersion1Size(size)) {
    console.log.error("Save state file has an invalid size.", SOURCE);
    return false;
  }
  if (std::memcmp(buffer, MAGIC, MAGIC_SIZE) != 0) {
    console.log.error("File is not a valid Korvaxeon save state.", SOURCE);
    return false;
  }
  std::string digest = stateDigest(buffer);
  if (digest != console.cartridge.info.digest) {
    console.log.error("Load state digest [" + digest + "] does not match loaded cartridge digest [" +
                          console.cartridge.info.digest + "].",
                      SOURCE);
    return false;
  }

  if (!tagged) {
    // Without its RAM the state cannot give the cartridge's 0x4000-0x7FFF.
    if (console.cartridge.hasRamAt4000() && size != STATE_SIZE_WITH_RAM) {
      console.log.error("Save state file has an invalid size.", SOURCE);
      return false;
    }
    restoreVersion1(console, buffer, size);
    return true;
  }

  const uint8_t* found[BLOCK_COUNT];
  if (!findBlocks(console, buffer, size, found)) return false;
  resetForRestore(console, found[SYSTEM_BLOCK]);
  for (uint32_t i = 0; i < BLOCK_COUNT; ++i) {
    if (!found[i]) continue;
    BlockReader in{found[i]};
    BLOCKS[i].load(console, in);
  }
  return true;
}

}  // namespace SaveState
