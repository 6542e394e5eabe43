#include "SaveState.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Archive.h"
#include "Bios.h"
#include "Cartridge.h"
#include "Console.h"
#include "Cpu.h"
#include "Maria.h"
#include "Memory.h"
#include "Pokey.h"
#include "Ports.h"
#include "Region.h"
#include "Riot.h"
#include "SaveKey.h"
#include "TestSupport.h"

namespace {

using test::Bytes;
using test::console;

constexpr uint16_t RESET_ADDRESS = 0xC000;

// A 48 KB plain cartridge, or a 128 KB one with RAM at 0x4000 (type 3),
// marked so that two cartridges never share a digest.
Bytes plainCartridge(uint8_t marker) {
  Bytes rom = test::makeRom(0xC000, RESET_ADDRESS, {0x4C, 0x00, 0xC0});  // JMP $C000
  // The marker is the only difference between two such images, so loading marker 1 again gives the
  // first cartridge's digest back.
  rom[0x100] = marker;
  return test::makeA78(rom);
}

Bytes bankedRamCartridge() {
  Bytes rom(131072, 0xEA);
  rom[131072 - 4] = uint8_t(RESET_ADDRESS);
  rom[131072 - 3] = uint8_t(RESET_ADDRESS >> 8);
  test::HeaderFields fields;
  fields.typeLow = 4;  // RAM at 0x4000
  return test::makeA78(rom, fields);
}

class SaveStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().bios.enabled = false;
    load(plainCartridge(1));
  }
  void TearDown() override { console().bios.enabled = false; }

  void load(const Bytes& image) {
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    console().reset();
  }

  // Registers and RAM that a reset would not give.
  void makeDistinctState() {
    console().cpu.registers = CpuRegisters{0x11, 0x22, 0x33, 0xA5, 0xF0, 0x8123};
    for (uint32_t a = 0x1800; a < 0x2000; ++a) console().memory.base()[a] = uint8_t(a * 7);
    console().memory.base()[0x0080] = 0x5A;
  }

  // A version-1 state for the running cartridge: A = 0x42, P = 0xFF, PC =
  // 0x8123, bank 2, 0x1000 = 0x24; cartridge RAM 0x4100 = 0x3C in the long form.
  Bytes version1State(uint32_t size) {
    Bytes image(size, 0);
    std::memcpy(image.data(), "KOR-VAXEON STATE", 16);
    image[16] = 1;
    std::memcpy(image.data() + 21, console().cartridge.info.digest.data(), 32);
    const uint8_t registers[] = {0x42, 0, 0, 0xFF, 0xF0, 0x23, 0x81};
    std::memcpy(image.data() + 53, registers, sizeof registers);
    image[60] = 2;
    image[61 + 0x1000] = 0x24;
    if (size == SaveState::STATE_SIZE_WITH_RAM) image[16445 + 0x100] = 0x3C;
    return image;
  }

  // The state image a save writes, read back out of its zip archive.
  Bytes stateImage(const std::string& path) {
    uint32_t size = Archive::uncompressedSize(path);
    Bytes image(size);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(Archive::decompress(path, image.data(), size));
    return image;
  }

  test::TempDir dir;
};

TEST_F(SaveStateTest, SavedStateRestoresRegistersAndMemory) {
  makeDistinctState();
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));

  console().cpu.registers = CpuRegisters{};
  std::memset(console().memory.base() + 0x1800, 0, 0x800);
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().cpu.registers.a, 0x11);
  EXPECT_EQ(console().cpu.registers.x, 0x22);
  EXPECT_EQ(console().cpu.registers.y, 0x33);
  EXPECT_EQ(console().cpu.registers.p, 0xA5);
  EXPECT_EQ(console().cpu.registers.s, 0xF0);
  EXPECT_EQ(console().cpu.registers.pc, 0x8123);
  EXPECT_EQ(console().memory.base()[0x1801], uint8_t(0x1801 * 7));
  EXPECT_EQ(console().memory.base()[0x0080], 0x5A);
}

// The blocks of a version-2 image: tag and length, in file order.
std::vector<std::pair<std::string, uint32_t>> blockList(const Bytes& image) {
  std::vector<std::pair<std::string, uint32_t>> list;
  for (size_t at = SaveState::BLOCKS_OFFSET; at + 8 <= image.size();) {
    uint32_t length =
        uint32_t(image[at + 4] | image[at + 5] << 8 | image[at + 6] << 16 | image[at + 7] << 24);
    list.emplace_back(std::string(image.begin() + long(at), image.begin() + long(at) + 4), length);
    at += 8 + length;
  }
  return list;
}

TEST_F(SaveStateTest, WritesTaggedBlocksEachAsLongAsItsTableSays) {
  makeDistinctState();
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  Bytes image = stateImage(path);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 16), "KOR-VAXEON STATE");
  EXPECT_EQ(image[16], 2);
  EXPECT_EQ(std::string(image.begin() + 21, image.begin() + 53), console().cartridge.info.digest);
  // The processor block first: A, X, Y, P, S, PC low byte first.
  EXPECT_EQ(std::string(image.begin() + 53, image.begin() + 57), "CPU ");
  EXPECT_EQ(image[61], 0x11);
  EXPECT_EQ(image[66], 0x23);
  EXPECT_EQ(image[67], 0x81);

  uint32_t count = 0;
  const SaveState::Block* table = SaveState::blocks(count);
  auto list = blockList(image);
  ASSERT_EQ(list.size(), count + 1);
  uint32_t total = SaveState::BLOCKS_OFFSET;
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(list[i].first, table[i].tag);
    EXPECT_EQ(list[i].second, SaveState::blockSize(table[i], console())) << table[i].tag;
    total += 8 + list[i].second;
  }
  // Last, the CRC-32 of every byte before the block.
  EXPECT_EQ(list[count].first, "CRC ");
  ASSERT_EQ(list[count].second, 4u);
  const uint32_t crc = uint32_t(crc32(0, image.data(), total));
  const uint32_t stored =
      image[total + 8] | image[total + 9] << 8 | image[total + 10] << 16 | uint32_t(image[total + 11]) << 24;
  EXPECT_EQ(stored, crc);
  EXPECT_EQ(image.size(), total + 12);
  EXPECT_EQ(image.size(), console().stateSize() + 12)
      << "every state of a cartridge is of one size: the console's, and the file's check block";
}

TEST_F(SaveStateTest, PlainStateImageLoadsLikeAZippedOne) {
  makeDistinctState();
  std::string zipped = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), zipped));
  std::string plain = dir.file("plain.sta");
  test::writeFile(plain, stateImage(zipped));
  console().cpu.registers = CpuRegisters{};
  ASSERT_TRUE(SaveState::load(console(), plain));
  EXPECT_EQ(console().cpu.registers.pc, 0x8123);
}

// Everything a frame depends on comes back: two runs from one state agree
// byte for byte in memory, picture and sound.
TEST_F(SaveStateTest, ARestoredMachineRunsOnExactlyAsTheSavedOne) {
  // A busy program: counts in zero page, sounds the POKEY at 0x0450, switches
  // SuperGame and RAM banks, and runs the RIOT timer.
  const Bytes program = {
      0xA9, 0x03, 0x8D, 0x5F, 0x04,  // LDA #3, STA $045F (SKCTL)
      0xA9, 0xA8, 0x8D, 0x51, 0x04,  // LDA #$A8, STA $0451 (AUDC1)
      0xE6, 0x80,                    // loop: INC $80
      0xA5, 0x80, 0x8D, 0x50, 0x04,  // LDA $80, STA $0450 (AUDF1)
      0x29, 0x27, 0x8D, 0x00, 0x80,  // AND #$27, STA $8000 (ROM bank and RAM bank)
      0x8D, 0x00, 0x41,              // STA $4100
      0x8D, 0x96, 0x02,              // STA $0296 (TIM64T)
      0x4C, 0x0A, 0xC0,              // JMP loop
  };
  Bytes rom(0x20000, 0xEA);
  std::copy(program.begin(), program.end(), rom.end() - 0x4000);
  rom[0x20000 - 4] = 0x00;
  rom[0x20000 - 3] = 0xC0;
  Bytes image = test::makeA78(rom);
  image[0] = 3;
  image[54] = 0x62;  // SuperGame, RAM banks, POKEY at 0x0450
  load(image);
  ASSERT_EQ(console().cartridge.info.type, CART_BANKED_RAM_BANKS);
  for (int frame = 0; frame < 3; ++frame) console().runFrame(MachineInput{});
  std::string path = dir.file("busy.sta");
  ASSERT_TRUE(SaveState::save(console(), path));

  struct Snapshot {
    Bytes memory, hidden, picture, pokey;
    CpuRegisters cpu;
  };
  auto runAndTake = [] {
    for (int frame = 0; frame < 2; ++frame) console().runFrame(MachineInput{});
    Snapshot s;
    s.memory.assign(console().memory.base(), console().memory.base() + 0x10000);
    s.hidden.assign(console().cartridge.hiddenRamBank(), console().cartridge.hiddenRamBank() + 0x4000);
    s.picture.assign(&console().maria.frameBuffer[0][0],
                     &console().maria.frameBuffer[0][0] + sizeof console().maria.frameBuffer);
    s.pokey.assign(console().pokey.samples.begin(), console().pokey.samples.end());
    s.cpu = console().cpu.registers;
    return s;
  };
  Snapshot first = runAndTake();
  ASSERT_TRUE(SaveState::load(console(), path));
  Snapshot second = runAndTake();
  EXPECT_EQ(first.memory, second.memory);
  EXPECT_EQ(first.hidden, second.hidden);
  EXPECT_EQ(first.picture, second.picture);
  EXPECT_EQ(first.pokey, second.pokey);
  EXPECT_EQ(first.cpu.pc, second.cpu.pc);
  EXPECT_EQ(first.cpu.a, second.cpu.a);
}

TEST_F(SaveStateTest, RiotLatchesDirectionsAndTimerComeBack) {
  console().memory.write(0x0281, 0x0C);  // CTLSWA: two lines driven
  console().memory.write(0x0280, 0x08);
  console().memory.write(0x0283, 0x14);  // CTLSWB: two-button mode on both ports
  console().memory.write(0x0296, 0x40);  // TIM64T
  const RiotPorts ports = console().riot.ports;
  const RiotTimer timer = console().riot.timer;
  std::string path = dir.file("riot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  console().memory.write(0x0281, 0x00);
  console().memory.write(0x0283, 0x00);
  console().memory.write(0x0294, 0x01);
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().riot.ports.a_latch, ports.a_latch);
  EXPECT_EQ(console().riot.ports.a_direction, ports.a_direction);
  EXPECT_EQ(console().riot.ports.b_direction, ports.b_direction);
  EXPECT_EQ(console().riot.timer.clocks, timer.clocks);
  EXPECT_EQ(console().riot.timer.interval, timer.interval);
}

TEST_F(SaveStateTest, ASaveKeyWriteInProgressComesBack) {
  // Half a page written, the address pointer inside it, the ninth clock of a byte.
  SaveKeyBus& bus = console().save_key.bus;
  bus = SaveKeyBus{};
  bus.phase = SaveKey::WRITING;
  bus.scl = false;
  bus.bit_count = 8;
  bus.shift = 0x5A;
  bus.ack_slot = true;
  bus.pulling_low = true;
  bus.page_base = 0x7FC0;
  bus.pointer = 0x7FE3;
  bus.page_pending = 0x8000000700000001ull;
  for (uint32_t i = 0; i < SaveKey::PAGE_SIZE; ++i) bus.page[i] = uint8_t(i * 3);
  const SaveKeyBus saved = bus;
  std::string path = dir.file("savekey.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  bus = SaveKeyBus{};
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(bus.phase, saved.phase);
  EXPECT_EQ(bus.scl, saved.scl);
  EXPECT_EQ(bus.sda, saved.sda);
  EXPECT_EQ(bus.bit_count, saved.bit_count);
  EXPECT_EQ(bus.shift, saved.shift);
  EXPECT_EQ(bus.ack_slot, saved.ack_slot);
  EXPECT_EQ(bus.pulling_low, saved.pulling_low);
  EXPECT_EQ(bus.sending, saved.sending);
  EXPECT_EQ(bus.pointer, saved.pointer);
  EXPECT_EQ(bus.page_base, saved.page_base);
  EXPECT_EQ(bus.page_pending, saved.page_pending);
  EXPECT_EQ(0, std::memcmp(bus.page, saved.page, SaveKey::PAGE_SIZE));
  bus = SaveKeyBus{};
}

TEST_F(SaveStateTest, DevicesAndTheirPositionsComeBack) {
  // Paddles in the left port, a Mega Drive pad half-way through its reads in
  // the right; the mouse counters go with the right port too.
  console().ports.setOverride(0, uint8_t(Controller::Paddles));
  console().ports.setOverride(1, uint8_t(Controller::Mega7800));
  console().reset();
  PortState& left = console().ports.state.port[0];
  PortState& right = console().ports.state.port[1];
  left.input.paddle[0] = 40;
  left.input.paddle[1] = 200;
  right.motion = MotionState{-37, 1000, 5, -2, false, true};
  right.clocked = ClockedState{0x0D, 3, 0xFFFF1234};
  const PortsState saved = console().ports.state;
  std::string path = dir.file("devices.sta");
  ASSERT_TRUE(SaveState::save(console(), path));

  // A later reset goes back to the cartridge's joysticks, at rest.
  console().ports.setOverride(0, Ports::AUTO);
  console().ports.setOverride(1, Ports::AUTO);
  console().reset();
  left.input.paddle[0] = 0;
  ASSERT_TRUE(SaveState::load(console(), path));
  for (int port = 0; port < 2; ++port) {
    const PortState& want = saved.port[port];
    const PortState& got = console().ports.state.port[port];
    SCOPED_TRACE(port);
    EXPECT_EQ(got.device, want.device);
    EXPECT_EQ(got.input.paddle[0], want.input.paddle[0]);
    EXPECT_EQ(got.input.paddle[1], want.input.paddle[1]);
    EXPECT_EQ(got.motion.x, want.motion.x);
    EXPECT_EQ(got.motion.y, want.motion.y);
    EXPECT_EQ(got.motion.step_x, want.motion.step_x);
    EXPECT_EQ(got.motion.step_y, want.motion.step_y);
    EXPECT_EQ(got.motion.x_forward, want.motion.x_forward);
    EXPECT_EQ(got.motion.y_forward, want.motion.y_forward);
    EXPECT_EQ(got.clocked.step, want.clocked.step);
    EXPECT_EQ(got.clocked.shift, want.clocked.shift);
  }

  // A state from before the devices were saved, and one naming a device the
  // program does not know: the reset's joysticks stay.
  const Bytes image = test::withoutStateCheck(stateImage(path));
  size_t at = SaveState::BLOCKS_OFFSET;
  while (std::string(image.begin() + long(at), image.begin() + long(at) + 4) != "DEVS")
    at += 8 + (image[at + 4] | image[at + 5] << 8);
  Bytes older(image.begin(), image.begin() + long(at));
  Bytes unknown = image;
  unknown[at + 8] = 0x40;  // the left port's device
  unknown[at + 8 + 28] = 0xFF;
  for (const Bytes* file : {&older, &unknown}) {
    test::writeFile(path, *file);
    ASSERT_TRUE(SaveState::load(console(), path));
    EXPECT_EQ(console().ports.device(0), Controller::Joystick);
    EXPECT_EQ(console().ports.device(1), Controller::Joystick);
  }
}

TEST_F(SaveStateTest, StatusByteIsTakenAsPullPullsIt) {
  // Bit 5 always reads 1 and bit 4 is no flag, in either layout.
  console().cpu.registers.p = 0x10;
  std::string path = dir.file("p.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().cpu.registers.p, 0x20);

  test::writeFile(path, version1State(SaveState::STATE_SIZE));
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().cpu.registers.p, 0xEF);
}

TEST_F(SaveStateTest, Version1StatesStillLoad) {
  Bytes image = version1State(SaveState::STATE_SIZE);
  image[16] = 7;  // the version byte of the old layout was never examined
  std::string path = dir.file("old.sta");
  test::writeZip(path, "Save.sav", image);
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().cpu.registers.a, 0x42);
  EXPECT_EQ(console().cpu.registers.pc, 0x8123);
  EXPECT_EQ(console().memory.base()[0x1000], 0x24);

  // With the cartridge's RAM at 0x4000.
  load(bankedRamCartridge());
  test::writeFile(path, version1State(SaveState::STATE_SIZE_WITH_RAM));
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().cartridge.currentBank(), 2);
  EXPECT_EQ(console().memory.base()[0x4100], 0x3C);
}

TEST_F(SaveStateTest, RefusesWrongSizesWithoutTouchingTheMachine) {
  makeDistinctState();
  Bytes image = version1State(SaveState::STATE_SIZE);

  struct Case {
    const char* name;
    size_t size;
    bool zipped;
  };
  const Case cases[] = {
      {"short.sta", 16444, false}, {"long.sta", 16446, false}, {"long.zip", 16446, true},
      {"empty.sta", 0, false},     {"huge.sta", 40000, false}, {"past the limit.sta", 300000, false},
  };
  for (const Case& c : cases) {
    Bytes bytes = image;
    bytes.resize(c.size, 0);
    std::string file = dir.file(c.name);
    if (c.zipped)
      test::writeZip(file, "Save.sav", bytes);
    else
      test::writeFile(file, bytes);
    console().cpu.registers.a = 0x99;
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(console(), file)) << c.name;
    EXPECT_TRUE(log.hasError("Save state file has an invalid size.", "Korvaxeon")) << c.name;
    EXPECT_EQ(console().cpu.registers.a, 0x99) << c.name;  // no reset, no restore
  }
}

TEST_F(SaveStateTest, RefusesOtherFilesAndNames) {
  std::string garbage = dir.file("garbage.sta");
  test::writeFile(garbage, Bytes(SaveState::STATE_SIZE, 0x41));
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"", "Filename is invalid."},
      {dir.file("missing.sta"), "Failed to open the file " + dir.file("missing.sta") + " for reading."},
      {garbage, "File is not a valid Korvaxeon save state."},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(console(), c.file)) << c.file;
    EXPECT_TRUE(log.hasError(c.error, "Korvaxeon")) << c.file;
  }
  test::LogCapture log;
  EXPECT_FALSE(SaveState::save(console(), ""));
  EXPECT_TRUE(log.hasError("Filename is invalid.", "Korvaxeon"));
}

// What a refused load must leave alone: the registers and all of memory.
struct Running {
  CpuRegisters cpu = console().cpu.registers;
  Bytes memory = Bytes(console().memory.base(), console().memory.base() + 0x10000);
  bool same() const {
    const CpuRegisters& r = console().cpu.registers;
    return r.a == cpu.a && r.x == cpu.x && r.y == cpu.y && r.p == cpu.p && r.s == cpu.s && r.pc == cpu.pc &&
           std::equal(memory.begin(), memory.end(), console().memory.base());
  }
};

// An unzipped state file has no check of its own: a bit flipped anywhere in
// it, on disk or in memory, is refused by its CRC-32, with the machine left
// as it was; the same bytes from a program that wrote no check still load.
TEST_F(SaveStateTest, FlippedBitIsRefusedByTheStatesCheck) {
  makeDistinctState();
  const std::string zipped = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), zipped));
  const Bytes image = stateImage(zipped);
  const size_t memory = SaveState::BLOCKS_OFFSET + 8 + 7 + 8;  // the memory block's first byte
  struct Case {
    const char* what;
    size_t at;
    uint8_t bit;
  };
  const Case cases[] = {
      {"the magic", 3, 0x01},
      {"the digest", 30, 0x10},
      {"a register", SaveState::BLOCKS_OFFSET + 8, 0x80},
      {"a block's length", SaveState::BLOCKS_OFFSET + 8 + 7 + 4, 0x01},
      {"RAM", memory + 0x1845, 0x04},
      {"the last block before the check", image.size() - 13, 0x01},
      {"the CRC itself", image.size() - 1, 0x40},
  };
  const std::string plain = dir.file("plain.sta");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes flipped = image;
    flipped[c.at] ^= c.bit;
    test::writeFile(plain, flipped);
    makeDistinctState();
    console().cpu.registers.a = 0x99;  // not the saved state's
    const Running running;
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(console(), plain));
    if (c.at >= 16) {  // past the magic, which says first that it is no state at all
      EXPECT_TRUE(
          log.hasError("Save state file is damaged: its bytes do not match their CRC-32.", "Korvaxeon"));
    }
    EXPECT_TRUE(running.same());
  }
  // The check is what refuses it: the RAM flip without the check loads.
  Bytes unchecked = test::withoutStateCheck(image);
  ASSERT_EQ(unchecked.size(), image.size() - 12);
  unchecked[memory + 0x1845] ^= 0x04;
  test::writeFile(plain, unchecked);
  EXPECT_TRUE(SaveState::load(console(), plain));
  EXPECT_EQ(console().memory.base()[0x1845], image[memory + 0x1845] ^ 0x04);
}

TEST_F(SaveStateTest, StateOfAnotherCartridgeLeavesTheRunningGame) {
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  std::string firstDigest = console().cartridge.info.digest;
  std::string old = dir.file("old.sta");
  test::writeFile(old, version1State(SaveState::STATE_SIZE));
  load(plainCartridge(2));
  for (int frame = 0; frame < 2; ++frame) console().runFrame(MachineInput{});
  makeDistinctState();
  const Running running;
  for (const std::string& file : {path, old}) {
    SCOPED_TRACE(file);
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(console(), file));
    EXPECT_TRUE(log.hasError("Load state digest [" + firstDigest +
                                 "] does not match loaded cartridge digest [" +
                                 console().cartridge.info.digest + "].",
                             "Korvaxeon"));
    EXPECT_TRUE(running.same());
  }
}

TEST_F(SaveStateTest, CartridgeRamTravelsWithTheState) {
  load(bankedRamCartridge());
  ASSERT_EQ(console().cartridge.info.type, CART_BANKED_RAM);
  console().memory.write(0x4100, 0x3C);
  std::string path = dir.file("ram.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  console().memory.write(0x4100, 0);
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().memory.base()[0x4100], 0x3C);

  // A 32829-byte version-1 state loads into an ordinary cartridge, ignoring its second half.
  load(plainCartridge(1));
  std::string big = dir.file("big.sta");
  test::writeFile(big, version1State(SaveState::STATE_SIZE_WITH_RAM));
  EXPECT_TRUE(SaveState::load(console(), big));
}

TEST_F(SaveStateTest, StateThatDoesNotFitTheCartridgeLayoutLeavesTheRunningGame) {
  // States without cartridge RAM for the digest of one with RAM: the short
  // version-1 form, and a version-2 cartridge block without the RAM.
  std::string plainSaved = dir.file("plain.sta");
  ASSERT_TRUE(SaveState::save(console(), plainSaved));
  Bytes tagged = test::withoutStateCheck(stateImage(plainSaved));
  load(bankedRamCartridge());
  std::memcpy(tagged.data() + 21, console().cartridge.info.digest.data(), 32);
  std::string taggedFile = dir.file("tagged.sta");
  test::writeFile(taggedFile, tagged);
  std::string shortFile = dir.file("short.sta");
  test::writeFile(shortFile, version1State(SaveState::STATE_SIZE));

  console().memory.write(0x4100, 0x77);
  makeDistinctState();
  const Running running;
  struct Case {
    std::string file;
    const char* error;
  };
  for (const Case& c : {Case{shortFile, "Save state file has an invalid size."},
                        Case{taggedFile, "Save state file does not fit the loaded cartridge."}}) {
    SCOPED_TRACE(c.file);
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(console(), c.file));
    EXPECT_TRUE(log.hasError(c.error, "Korvaxeon"));
    EXPECT_TRUE(running.same());
  }
}

TEST_F(SaveStateTest, TaggedBlocksAreCheckedBeforeAnyIsRestored) {
  makeDistinctState();
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  const Bytes image = test::withoutStateCheck(stateImage(path));
  const long memoryBlock = long(SaveState::BLOCKS_OFFSET) + 8 + 7;  // after the processor's block

  // An unknown block is skipped; a known one missing or cut short refuses the file.
  Bytes extra = image;
  const Bytes unknown = {'N', 'E', 'W', '!', 3, 0, 0, 0, 1, 2, 3};
  extra.insert(extra.begin() + memoryBlock, unknown.begin(), unknown.end());
  Bytes withoutMemory = image;
  withoutMemory.erase(withoutMemory.begin() + memoryBlock, withoutMemory.begin() + memoryBlock + 8 + 16384);
  Bytes cut = image;
  cut.resize(image.size() - 3);
  Bytes lying = image;
  lying[size_t(memoryBlock) + 6] = 0x01;  // the memory block claims 64 KB more than it has

  std::string file = dir.file("edited.sta");
  test::writeFile(file, extra);
  console().cpu.registers.a = 0;
  EXPECT_TRUE(SaveState::load(console(), file));
  EXPECT_EQ(console().cpu.registers.a, 0x11);

  // An optional block of another length, as an older program wrote it, is
  // left out; the required ones still come back.
  Bytes olderRiot = image;
  size_t at = SaveState::BLOCKS_OFFSET;
  while (std::string(olderRiot.begin() + long(at), olderRiot.begin() + long(at) + 4) != "RIOT")
    at += 8 + (olderRiot[at + 4] | olderRiot[at + 5] << 8);
  olderRiot[at + 4] = 7;  // one byte shorter
  olderRiot.erase(olderRiot.begin() + long(at) + 8);
  test::writeFile(file, olderRiot);
  console().cpu.registers.a = 0;
  EXPECT_TRUE(SaveState::load(console(), file));
  EXPECT_EQ(console().cpu.registers.a, 0x11);

  for (const Bytes* bad : {&withoutMemory, &cut, &lying}) {
    test::writeFile(file, *bad);
    makeDistinctState();
    console().cpu.registers.a = 0x99;
    const Running running;
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(console(), file));
    EXPECT_TRUE(log.hasError("Save state file has an invalid size.", "Korvaxeon"));
    EXPECT_TRUE(running.same());
  }
}

// Where the block with this tag starts (its tag) in a version-2 image; the image's size when it has none.
size_t blockAt(const Bytes& image, const std::string& tag) {
  size_t at = SaveState::BLOCKS_OFFSET;
  while (at + 8 <= image.size() && std::string(image.begin() + long(at), image.begin() + long(at) + 4) != tag)
    at += 8 + (image[at + 4] | image[at + 5] << 8 | image[at + 6] << 16 | size_t(image[at + 7]) << 24);
  return at < image.size() ? at : image.size();
}

TEST_F(SaveStateTest, StateOfAnOlderProgramLoadsWithWhatItLacksAtItsReset) {
  // The processor halted, on PAL, the timer between cycles; an older program
  // wrote none of the three.
  console().resetAs(TvSystem::Pal);
  console().cpu.setHalted(true);
  console().riot.timer.held_clocks = 3;
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  Bytes image = test::withoutStateCheck(stateImage(path));
  for (const char* tag : {"CPUS", "TVSY", "HELD"}) {
    const size_t at = blockAt(image, tag);
    ASSERT_LT(at, image.size()) << tag;
    image.erase(image.begin() + long(at), image.begin() + long(at) + 9);  // each is one byte long
  }
  test::writeFile(path, image);
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_FALSE(console().cpu.halted());
  EXPECT_EQ(console().region.state.system, TvSystem::Ntsc);  // the cartridge's own
  EXPECT_EQ(console().riot.timer.held_clocks, 0);
}

TEST_F(SaveStateTest, BlockValuesNoMachineHoldsAreRefusedBeforeTheMachineIsTouched) {
  console().memory.write(0x0296, 0x40);  // TIM64T: the timer running
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  const Bytes image = test::withoutStateCheck(stateImage(path));
  struct Case {
    const char* name;
    const char* tag;
    uint32_t offset;  // into the block's bytes
    uint8_t value;
  };
  const Case cases[] = {
      {"a television system beyond PAL", "TVSY", 0, 2},
      {"a running timer's interval of 3 cycles", "RIOT", 5, 3},
      {"a running timer's interval of 0", "RIOT", 5, 0},
      {"a whole cycle held as a remainder", "HELD", 0, 4},
      {"a SaveKey transfer in a phase the protocol lacks", "SKEY", 2, 6},
      {"a SaveKey byte of nine bits", "SKEY", 3, 9},
      {"a SaveKey page starting inside a page", "SKEY", 11, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = image;
    const size_t at = blockAt(bad, c.tag);
    ASSERT_LT(at, bad.size());
    bad[at + 8 + c.offset] = c.value;
    if (std::string(c.tag) == "RIOT") bad[at + 8 + c.offset + 1] = 0;
    test::writeFile(path, bad);
    makeDistinctState();
    const Running running;
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(console(), path));
    EXPECT_TRUE(log.hasError("File is not a valid Korvaxeon save state.", "Korvaxeon"));
    EXPECT_TRUE(running.same());
  }
}

TEST_F(SaveStateTest, WithABootRomTheRestoredGameRunsFromTheCartridge) {
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  uint8_t cartridgeTop = console().memory.base()[0xFFF0];

  std::string biosFile = dir.file("bios.rom");
  test::writeFile(biosFile, Bytes(4096, 0x5B));
  ASSERT_TRUE(console().bios.load(biosFile));
  console().bios.enabled = true;
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(console().memory.base()[0xFFF0], cartridgeTop);  // not the boot ROM's 0x5B
  console().bios.release();
}

TEST_F(SaveStateTest, DamagedZipEntryIsRefusedBeforeTheMachineIsTouched) {
  makeDistinctState();
  std::string good = dir.file("good.sta");
  ASSERT_TRUE(SaveState::save(console(), good));
  ASSERT_TRUE(SaveState::load(console(), good));  // leaves a valid state in the working buffer

  // The same archive with its deflated data damaged: the entry claims the
  // right size but cannot be inflated.
  Bytes zip = test::readFile(good);
  for (size_t i = 60; i < 200 && i < zip.size(); ++i) zip[i] ^= 0xFF;
  std::string damaged = dir.file("damaged.sta");
  test::writeFile(damaged, zip);
  ASSERT_EQ(Archive::uncompressedSize(damaged), stateImage(good).size());

  console().cpu.registers.a = 0x99;
  EXPECT_FALSE(SaveState::load(console(), damaged));
  EXPECT_EQ(console().cpu.registers.a, 0x99);
}

}  // namespace

namespace {

// The TIA's input side and the ports' frame clock: a paddle's charge is
// counted from the pots' release on that clock, and a latched trigger stays
// low across frames, so a state carries both. A state from before they were
// saved loads with the inputs as a reset leaves them and the clock running on.
TEST_F(SaveStateTest, InputLatchesAndThePotsReleaseTimeComeBack) {
  console().ports.state.frame_start = 123456789;
  console().ports.state.frame_length = 262 * 456;
  TiaInputs& inputs = console().tia.inputs;
  inputs.vblank = 0x40;  // triggers latched
  inputs.released_at = 123400000;
  inputs.latched_low[1] = true;
  const uint32_t sinceRelease = console().ports.bus(0).since_release;
  ASSERT_GT(sinceRelease, 0u);
  const std::string path = dir.file("inputs.sta");
  ASSERT_TRUE(SaveState::save(console(), path));
  const Bytes image = test::withoutStateCheck(stateImage(path));

  console().ports.state.frame_start = 5;
  console().tia.resetInputs();
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(inputs.vblank, 0x40);
  EXPECT_EQ(inputs.released_at, 123400000u);
  EXPECT_FALSE(inputs.latched_low[0]);
  EXPECT_TRUE(inputs.latched_low[1]);
  EXPECT_EQ(console().ports.state.frame_start, 123456789u);
  EXPECT_EQ(console().ports.bus(0).since_release, sinceRelease);

  Bytes older = image;
  for (const char* tag : {"TIAI", "PCLK"}) {
    const size_t at = blockAt(older, tag);
    ASSERT_LT(at, older.size()) << tag;
    uint32_t length;
    std::memcpy(&length, &older[at + 4], 4);
    older.erase(older.begin() + long(at), older.begin() + long(at + 8 + length));
  }
  test::writeFile(path, older);
  console().ports.state.frame_start = 77;
  ASSERT_TRUE(SaveState::load(console(), path));
  EXPECT_EQ(inputs.vblank, 0);
  EXPECT_EQ(inputs.released_at, 0u);
  EXPECT_FALSE(inputs.latched_low[1]);
  EXPECT_EQ(console().ports.state.frame_start, 77u);
}

}  // namespace
