// Crafted save states against a console with every chip a cartridge can
// carry: two POKEYs, the SaveKey, the High Score Cartridge and banked RAM.
// Each field of each block is set to the edges of what it can hold; the
// console either refuses the state, unchanged, or takes it and runs on
// without a hang and (under the sanitizers) without a read or write outside
// its tables and buffers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Cartridge.h"
#include "Console.h"
#include "HighScore.h"
#include "Pokey.h"
#include "SaveState.h"
#include "TestSupport.h"

namespace {

using test::Bytes;
using test::console;

// Sets both POKEYs and the TIA sounding, a timer interrupt running, then
// loops: the chips' derived fields (periods, counts) are all in use.
Bytes everyChipCartridge() {
  Bytes rom(131072, 0xEA);
  const Bytes program = {
      0x78,                          // SEI: the timer's interrupt is held, its flag still rises
      0xA9, 0x03, 0x8D, 0x5F, 0x04,  // SKCTL 0x045F = 3: the first chip out of initialisation
      0x8D, 0x4F, 0x04,              // and the second's
      0xA9, 0x21, 0x8D, 0x50, 0x04,  // AUDF1 = 0x21
      0xA9, 0xA8, 0x8D, 0x51, 0x04,  // AUDC1: pure tone, volume 8
      0xA9, 0x05, 0x8D, 0x42, 0x04,  // second chip AUDF2 = 5
      0xA9, 0x86, 0x8D, 0x43, 0x04,  // AUDC2: 17-bit noise, volume 6
      0xA9, 0x01, 0x8D, 0x5E, 0x04,  // IRQEN: timer 1
      0xA9, 0x04, 0x85, 0x15,        // AUDC0 = 4
      0xA9, 0x0F, 0x85, 0x17,        // AUDF0 = 15
      0xA9, 0x0A, 0x85, 0x19,        // AUDV0 = 10
      0x4C, 0x2C, 0xC0,              // loop: JMP loop
  };
  std::memcpy(&rom[rom.size() - 0x4000], program.data(), program.size());
  rom[rom.size() - 4] = 0x00;  // reset vector 0xC000
  rom[rom.size() - 3] = 0xC0;
  Bytes image = test::makeA78(rom);
  image[0] = 4;   // version 4: the mapper, option and audio bytes
  image[58] = 3;  // High Score Cartridge and SaveKey
  image[64] = CART_MAPPER_SUPERGAME;
  image[65] = CART_OPTION_RAM_BANKS;
  image[67] = 3;  // POKEYs at 0x0440 and 0x0450
  image[69] = CART_IRQ_POKEY1 | CART_IRQ_POKEY2;
  return image;
}

struct Block {
  std::string tag;
  size_t at;  // the block's first byte after its tag and length
  size_t length;
};

std::vector<Block> blocksOf(const Bytes& image) {
  std::vector<Block> blocks;
  for (size_t at = SaveState::BLOCKS_OFFSET; at + 8 <= image.size();) {
    const size_t length =
        image[at + 4] | image[at + 5] << 8 | image[at + 6] << 16 | size_t(image[at + 7]) << 24;
    blocks.push_back({std::string(image.begin() + long(at), image.begin() + long(at) + 4), at + 8, length});
    at += 8 + length;
  }
  return blocks;
}

// Where two states of the one cartridge part: the blocks that differ.
std::string differences(const Bytes& after, const Bytes& saved) {
  std::string text;
  for (const Block& block : blocksOf(saved))
    for (size_t i = 0; i < block.length; ++i)
      if (block.at + i < after.size() && after[block.at + i] != saved[block.at + i]) {
        text += " " + block.tag + "+" + std::to_string(i);
        break;
      }
  return text;
}

class CraftedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().bios.enabled = false;
    ASSERT_TRUE(console().high_score.setRom(Bytes(HighScore::ROM_SIZE, 0x60).data(), HighScore::ROM_SIZE));
    const Bytes image = everyChipCartridge();
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    console().reset();
    ASSERT_EQ(console().pokey.chipCount(), 2);
    ASSERT_TRUE(console().high_score.mapped());
    ASSERT_TRUE(console().save_key.attached());
    for (int frame = 0; frame < 3; ++frame) console().runFrame(MachineInput{});
    saved = state();
    ASSERT_FALSE(saved.empty());
    // States kept in memory carry no check block (files do), so every
    // crafted field reaches the blocks' own checks.
    bare = test::withoutStateCheck(saved);
    ASSERT_EQ(bare.size(), saved.size()) << "a state in memory has no check block";
  }

  Bytes state() {
    Bytes bytes(console().stateSize());
    bytes.resize(console().saveState(bytes.data(), uint32_t(bytes.size())));
    return bytes;
  }

  // Loads the crafted state: refused, the machine is as it was; taken, the
  // machine runs two frames from it in reasonable time. Puts the saved state back.
  void tryState(const Bytes& crafted, const std::string& what) {
    std::string why;
    if (!console().loadState(crafted.data(), uint32_t(crafted.size()), &why)) {
      ++refused;
      const Bytes after = state();
      if (after != saved) {
        ADD_FAILURE() << what << ": refused (" << why
                      << ") but the machine changed:" << differences(after, saved);
        ASSERT_TRUE(console().loadState(saved.data(), uint32_t(saved.size())));
      }
      return;
    }
    ++taken;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 2; ++frame) console().runFrame(MachineInput{});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0) << what << ": two frames took " << seconds << " s";
    ASSERT_TRUE(console().loadState(saved.data(), uint32_t(saved.size()))) << what;
  }

  Bytes saved;
  // saved without its check block: crafted states are made from it, so that
  // each edit reaches the fields' checks.
  Bytes bare;
  int refused = 0;
  int taken = 0;
};

// Every byte of every block but the bulk memories (any byte is a value a
// program can leave there), at 0, 1, 0x7F, 0x80 and 0xFF; and every 32-bit
// field position at INT32_MAX, INT32_MIN and all ones.
TEST_F(CraftedStateTest, EveryFieldAtTheEdgesOfItsRangeIsRefusedOrRunsSafely) {
  constexpr uint8_t BYTES[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  constexpr uint32_t WORDS[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  for (const Block& block : blocksOf(bare)) {
    if (block.tag == "MEM ") continue;
    // The cartridge's bank bytes; then its two RAM banks.
    const size_t length = block.tag == "CART" ? 2 : block.length;
    for (size_t offset = 0; offset < length; ++offset) {
      for (uint8_t value : BYTES) {
        Bytes crafted = bare;
        crafted[block.at + offset] = value;
        tryState(crafted, block.tag + " +" + std::to_string(offset) + " = " + std::to_string(value));
      }
      if (offset + 4 > length) continue;
      for (uint32_t value : WORDS) {
        Bytes crafted = bare;
        for (int i = 0; i < 4; ++i) crafted[block.at + offset + size_t(i)] = uint8_t(value >> (8 * i));
        tryState(crafted, block.tag + " +" + std::to_string(offset) + " = word " + std::to_string(value));
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(taken, 0);
}

// The faults found so far, each a field a crafted state could set that the
// machine never reaches; each is refused.
TEST_F(CraftedStateTest, FieldsNoMachineReachesAreRefused) {
  struct Case {
    const char* what;
    const char* tag;
    uint32_t offset;  // into the block
    uint32_t value;
    int size;  // bytes written, little-endian
  };
  // The POKY block: count, then per chip 4 AUDF, 4 AUDC, AUDCTL, SKCTL, IRQEN,
  // IRQST (12), base (4), noise length (4), periods (16), counts (16), bits
  // (4), levels (4), sample counter (4), sample period (4), elapsed (4),
  // poly indices (12): 84 bytes a chip.
  constexpr uint32_t CHIP = 1;
  constexpr uint32_t PERIODS = CHIP + 20;
  constexpr uint32_t COUNTS = PERIODS + 16;
  constexpr uint32_t SAMPLE_PERIOD = COUNTS + 16 + 8 + 4;
  const Case cases[] = {
      {"a POKEY channel period of 0", "POKY", PERIODS, 0, 4},
      {"a POKEY channel period no divider gives", "POKY", PERIODS + 4, 3, 4},
      {"a POKEY count past its channel's period", "POKY", COUNTS, 0x7FFFFFFE, 4},
      {"a POKEY sample period of 0", "POKY", SAMPLE_PERIOD, 0, 4},
      {"a POKEY sample period of a whole frame", "POKY", SAMPLE_PERIOD, 0x7FFFFFFF, 4},
      {"a second POKEY's period of 0", "POKY", PERIODS + 84, 0, 4},
      {"a TIA tone control of 16", "TIA ", 0, 16, 1},
      {"a TIA sample position of -1000", "TIA ", 2 * 18, uint32_t(-1000), 4},
      {"a TIA sample position of 0x7FFFFFFF", "TIA ", 2 * 18, 0x7FFFFFFF, 4},
      {"a TIA poly4 position of 15", "TIA ", 6, 15, 4},
      {"a TIA poly9 position of -1", "TIA ", 14, uint32_t(-1), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes crafted = bare;
    const std::vector<Block> blocks = blocksOf(bare);
    const Block* block = nullptr;
    for (const Block& b : blocks)
      if (b.tag == c.tag) block = &b;
    ASSERT_NE(block, nullptr);
    ASSERT_LE(c.offset + uint32_t(c.size), block->length);
    for (int i = 0; i < c.size; ++i)
      crafted[block->at + c.offset + uint32_t(i)] = uint8_t(c.value >> (8 * i));
    ASSERT_NE(crafted, bare) << "the case changes the state";
    std::string why;
    EXPECT_FALSE(console().loadState(crafted.data(), uint32_t(crafted.size()), &why));
    EXPECT_EQ(why, "File is not a valid Korvaxeon save state.");
    const Bytes after = state();
    EXPECT_TRUE(after == saved) << "the machine is unchanged" << differences(after, saved);
    ASSERT_TRUE(console().loadState(saved.data(), uint32_t(saved.size())));
  }
}

}  // namespace
