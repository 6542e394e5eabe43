/*
 * Drives save-state saving and loading through real files in a temporary folder, against the one
 * machine whose registers, memory and cartridge are global state. Each test starts with plain
 * cartridge 1 loaded and the boot ROM off, usually sets recognisable values, saves, alters the
 * machine and loads again. The refusal tests pin down the order of checks in a load: file name,
 * size and header come before the reset, the cartridge digest after it, and the size needed for
 * cartridge RAM only after the first memory block is restored.
 */
#include "SaveState.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Archive.h"
#include "Bios.h"
#include "Cartridge.h"
#include "Cpu.h"
#include "Machine.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

using test::Bytes;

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
  // The 6502 fetches its reset vector from 0xFFFC, low byte first, which is four bytes before the
  // end of the image's last bank. These two lines store 0x00 and 0xC0, and the rest of the ROM is
  // filled with 0xEA, the NOP opcode.
  rom[131072 - 4] = uint8_t(RESET_ADDRESS);
  rom[131072 - 3] = uint8_t(RESET_ADDRESS >> 8);
  test::HeaderFields fields;
  fields.typeLow = 4;  // BankedRam
  return test::makeA78(rom, fields);
}

class SaveStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is global, so it is cleared before load() resets the machine. TearDown clears it
    // again for a test that stopped before its end.
    Bios::enabled = false;
    load(plainCartridge(1));
  }
  void TearDown() override { Bios::enabled = false; }

  // Must return void, because a failing ASSERT_TRUE leaves the function with a plain return. That
  // skips the reset but does not stop the caller.
  void load(const Bytes& image) {
    ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
    Machine::reset();
  }

  // Registers and RAM that a reset would not give.
  void makeDistinctState() {
    Cpu::registers = CpuRegisters{0x11, 0x22, 0x33, 0xA5, 0xF0, 0x8123};
    // The product is cut to a byte: 0x1801 * 7 is 43015, which stores 7. Address 0x1800 itself
    // gets 0, the same as cleared memory, so the restore test looks at 0x1801.
    for (uint32_t a = 0x1800; a < 0x2000; ++a) Memory::base()[a] = uint8_t(a * 7);
    Memory::base()[0x0080] = 0x5A;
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
  ASSERT_TRUE(SaveState::save(path));

  // Wipes what was saved, so that the values checked below can only have come from the file.
  Cpu::registers = CpuRegisters{};
  std::memset(Memory::base() + 0x1800, 0, 0x800);
  ASSERT_TRUE(SaveState::load(path));
  EXPECT_EQ(Cpu::registers.a, 0x11);
  EXPECT_EQ(Cpu::registers.x, 0x22);
  EXPECT_EQ(Cpu::registers.y, 0x33);
  EXPECT_EQ(Cpu::registers.p, 0xA5);
  EXPECT_EQ(Cpu::registers.s, 0xF0);
  EXPECT_EQ(Cpu::registers.pc, 0x8123);
  EXPECT_EQ(Memory::base()[0x1801], uint8_t(0x1801 * 7));
  EXPECT_EQ(Memory::base()[0x0080], 0x5A);
}

TEST_F(SaveStateTest, WritesTheDocumentedLayout) {
  makeDistinctState();
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(path));
  Bytes image = stateImage(path);
  ASSERT_EQ(image.size(), SaveState::STATE_SIZE);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 16), "KOR-VAXEON STATE");
  EXPECT_EQ(image[16], 1);
  // The digest is 32 characters at offsets 21 to 52, and the registers follow from 53. The tests
  // that build or patch an image by hand rely on the same offsets.
  EXPECT_EQ(std::string(image.begin() + 21, image.begin() + 53), Cartridge::info.digest);
  EXPECT_EQ(image[58], 0x23);  // PC, low byte first
  EXPECT_EQ(image[59], 0x81);
  // Memory starts at offset 61, so address 0x0080 is byte 189 of the image. With 16384 bytes of
  // memory the image ends at 16445, the size of a state without cartridge RAM.
  EXPECT_EQ(image[61 + 0x0080], 0x5A);
}

TEST_F(SaveStateTest, PlainStateImageLoadsLikeAZippedOne) {
  makeDistinctState();
  std::string zipped = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(zipped));
  Bytes image = stateImage(zipped);
  image[16] = 7;  // the version byte is not examined
  std::string plain = dir.file("plain.sta");
  test::writeFile(plain, image);
  Cpu::registers = CpuRegisters{};
  ASSERT_TRUE(SaveState::load(plain));
  EXPECT_EQ(Cpu::registers.pc, 0x8123);
}

TEST_F(SaveStateTest, RefusesWrongSizesWithoutTouchingTheMachine) {
  makeDistinctState();
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(path));
  Bytes image = stateImage(path);

  struct Case {
    const char* name;
    size_t size;
    bool zipped;
  };
  // The sizes lie one byte either side of 16445, at zero, and above 32829, the size with cartridge
  // RAM. The zipped case shows that the uncompressed size is what counts.
  const Case cases[] = {
      {"short.sta", 16444, false}, {"long.sta", 16446, false}, {"long.zip", 16446, true},
      {"empty.sta", 0, false},     {"huge.sta", 40000, false},
  };
  for (const Case& c : cases) {
    // Starts from a valid image, so header and digest are right wherever they fit and the size is
    // what gets the file refused.
    Bytes bytes = image;
    bytes.resize(c.size, 0);
    std::string file = dir.file(c.name);
    if (c.zipped)
      test::writeZip(file, "Save.sav", bytes);
    else
      test::writeFile(file, bytes);
    // A marker that differs from the 0x11 in the image, so a restore would show.
    Cpu::registers.a = 0x99;
    test::LogCapture log;
    EXPECT_FALSE(SaveState::load(file)) << c.name;
    EXPECT_TRUE(log.hasError("Save state file has an invalid size.", "Korvaxeon")) << c.name;
    EXPECT_EQ(Cpu::registers.a, 0x99) << c.name;  // no reset, no restore
  }
}

TEST_F(SaveStateTest, RefusesOtherFilesAndNames) {
  std::string garbage = dir.file("garbage.sta");
  // The right size but filled with one letter, so the file passes the size check and fails on its
  // header.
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
    EXPECT_FALSE(SaveState::load(c.file)) << c.file;
    EXPECT_TRUE(log.hasError(c.error, "Korvaxeon")) << c.file;
  }
  test::LogCapture log;
  EXPECT_FALSE(SaveState::save(""));
  EXPECT_TRUE(log.hasError("Filename is invalid.", "Korvaxeon"));
}

TEST_F(SaveStateTest, StateOfAnotherCartridgeFailsAfterTheReset) {
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(path));
  // Copied now, because loading the second cartridge replaces Cartridge::info.
  std::string firstDigest = Cartridge::info.digest;
  load(plainCartridge(2));
  Memory::base()[0x1000] = 0x77;
  test::LogCapture log;
  EXPECT_FALSE(SaveState::load(path));
  EXPECT_TRUE(log.hasError("Load state digest [" + firstDigest + "] does not match loaded cartridge digest [" +
                               Cartridge::info.digest + "].",
                           "Korvaxeon"));
  EXPECT_EQ(Memory::base()[0x1000], 0);  // the machine was reset first
}

TEST_F(SaveStateTest, CartridgeRamTravelsWithTypeThreeStates) {
  load(bankedRamCartridge());
  ASSERT_EQ(Cartridge::info.type, CART_BANKED_RAM);
  Memory::write(0x4100, 0x3C);
  std::string path = dir.file("ram.sta");
  ASSERT_TRUE(SaveState::save(path));
  EXPECT_EQ(stateImage(path).size(), SaveState::STATE_SIZE_WITH_RAM);

  Memory::write(0x4100, 0);
  ASSERT_TRUE(SaveState::load(path));
  EXPECT_EQ(Memory::base()[0x4100], 0x3C);

  // A 32829-byte state loads into an ordinary cartridge, ignoring its second half.
  Bytes image = stateImage(path);
  load(plainCartridge(1));
  // The image still carries the banked cartridge's digest. Replacing it lets the load get past the
  // digest check, leaving the larger size as the thing under test.
  std::memcpy(image.data() + 21, Cartridge::info.digest.data(), 32);
  std::string big = dir.file("big.sta");
  test::writeFile(big, image);
  EXPECT_TRUE(SaveState::load(big));
}

// 16445 bytes is an accepted size at first. Only once registers and the first memory block are in
// place does the type 3 cartridge ask for its RAM block, so this failure leaves the machine
// changed.
TEST_F(SaveStateTest, ShortStateForTypeThreeRestoresTheFirstBlockThenFails) {
  load(bankedRamCartridge());
  Bytes image(SaveState::STATE_SIZE, 0);
  std::memcpy(image.data(), "KOR-VAXEON STATE", 16);
  std::memcpy(image.data() + 21, Cartridge::info.digest.data(), 32);
  image[53] = 0x42;           // A
  image[61 + 0x1000] = 0x24;  // RAM at 0x1000
  std::string path = dir.file("short-ram.sta");
  test::writeFile(path, image);
  test::LogCapture log;
  EXPECT_FALSE(SaveState::load(path));
  EXPECT_TRUE(log.hasError("Save state file has an invalid size.", "Korvaxeon"));
  EXPECT_EQ(Cpu::registers.a, 0x42);
  EXPECT_EQ(Memory::base()[0x1000], 0x24);
}

TEST_F(SaveStateTest, WithABootRomTheRestoredGameRunsFromTheCartridge) {
  std::string path = dir.file("slot.sta");
  ASSERT_TRUE(SaveState::save(path));
  // Read while the boot ROM is off, so this is the cartridge's own byte.
  uint8_t cartridgeTop = Memory::base()[0xFFF0];

  std::string biosFile = dir.file("bios.rom");
  test::writeFile(biosFile, Bytes(4096, 0x5B));
  ASSERT_TRUE(Bios::load(biosFile));
  Bios::enabled = true;
  ASSERT_TRUE(SaveState::load(path));
  EXPECT_EQ(Memory::base()[0xFFF0], cartridgeTop);  // not the boot ROM's 0x5B
  Bios::release();
}

TEST_F(SaveStateTest, DamagedZipEntryIsRefusedBeforeTheMachineIsTouched) {
  makeDistinctState();
  std::string good = dir.file("good.sta");
  ASSERT_TRUE(SaveState::save(good));
  ASSERT_TRUE(SaveState::load(good));  // leaves a valid state in the working buffer

  // The same archive with its deflated data damaged: the entry claims the
  // right size but cannot be inflated.
  Bytes zip = test::readFile(good);
  // A zip local header has 30 fixed bytes and then the entry name, so starting at 60 leaves room
  // for a short name. XOR with 0xFF changes every byte it touches.
  for (size_t i = 60; i < 200 && i < zip.size(); ++i) zip[i] ^= 0xFF;
  std::string damaged = dir.file("damaged.sta");
  test::writeFile(damaged, zip);
  // Confirms that the size check will pass, so the refusal has to come from inflating. If that
  // failure were ignored, the state left by the earlier load could be restored and put 0x11 in A.
  ASSERT_EQ(Archive::uncompressedSize(damaged), SaveState::STATE_SIZE);

  Cpu::registers.a = 0x99;
  EXPECT_FALSE(SaveState::load(damaged));
  EXPECT_EQ(Cpu::registers.a, 0x99);
}

}  // namespace
