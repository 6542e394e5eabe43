// States in memory, as rewind and run-ahead use them, on the project's
// cartridges: a state taken mid-game and loaded back, into the same console
// after it played on or into a second console that played something else,
// gives the frames the uninterrupted run gave: picture, memory and both sound
// chips' samples. A state that cannot be loaded changes nothing, a load
// touches no file, and the size of a state never changes within a game.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

std::string cart(const char* name) { return std::string(KORVAXEON_CARTS_DIR) + "/" + name; }

// What the player does at a frame: the stick, the fire buttons and both
// paddles move, so the ports' devices, the TIA's pots and latches all work.
void playFrame(Console& console, uint32_t frame) {
  PortInput ports;
  ports.paddle[0] = uint8_t(frame * 37);
  ports.paddle[1] = uint8_t(255 - frame * 11);
  ports.motion_x = int16_t(frame % 7) - 3;
  ports.motion_y = int16_t(frame % 5) - 2;
  console.ports.setInput(0, ports);
  console.ports.setInput(1, ports);
  MachineInput input{};
  input[J1_RIGHT + frame % 4] = 1;
  input[J1_FIRE1] = frame % 3 == 0;
  input[J1_FIRE2] = frame % 5 == 0;
  input[J2_FIRE1] = frame % 2 == 0;
  console.runFrame(input);
}

// Everything a frame gives that a player or a program sees.
struct Frame {
  uint64_t picture;
  Bytes memory;
  Bytes tia;
  Bytes pokey;
  CpuRegisters cpu;
};

Frame take(const Console& console) {
  Console& c = const_cast<Console&>(console);
  return {c.maria.pictureHash(), Bytes(c.memory.base(), c.memory.base() + Memory::ADDRESS_SPACE_SIZE),
          Bytes(c.tia.samples.begin(), c.tia.samples.begin() + c.region.state.tia_sample_count),
          Bytes(c.pokey.samples.begin(), c.pokey.samples.begin() + c.region.state.pokey_sample_count),
          c.cpu.registers};
}

std::vector<Frame> play(Console& console, uint32_t first, uint32_t count) {
  std::vector<Frame> frames;
  for (uint32_t frame = first; frame < first + count; ++frame) {
    playFrame(console, frame);
    frames.push_back(take(console));
  }
  return frames;
}

void expectSameFrames(const std::vector<Frame>& want, const std::vector<Frame>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1) + " after the load");
    EXPECT_EQ(want[i].picture, got[i].picture);
    EXPECT_TRUE(want[i].memory == got[i].memory);
    EXPECT_EQ(want[i].tia, got[i].tia);
    EXPECT_EQ(want[i].pokey, got[i].pokey);
    EXPECT_EQ(want[i].cpu.pc, got[i].cpu.pc);
    EXPECT_EQ(want[i].cpu.a, got[i].cpu.a);
    EXPECT_EQ(want[i].cpu.p, got[i].cpu.p);
    EXPECT_EQ(want[i].cpu.s, got[i].cpu.s);
    if (::testing::Test::HasFailure()) return;  // the first frame that differs tells the story
  }
}

Bytes saveState(Console& console) {
  Bytes state(console.stateSize());
  EXPECT_EQ(console.saveState(state.data(), uint32_t(state.size())), state.size());
  return state;
}

// Cartridges that use what a state must carry beyond memory and registers:
// the POKEYs, banks and cartridge RAM, the paddles' timing, PAL, a halted
// processor, the timer between whole cycles, the light gun's beam.
const char* const PLAYED[] = {"busy.a78",     "pokey.a78", "pokeydual.a78", "sgram0450.a78", "rambanks.a78",
                              "paddles.a78",  "mouse.a78", "pal.a78",       "halt.a78",      "timer.a78",
                              "lightgun.a78", "pads.a78",  "dli.a78"};

TEST(StatesInMemory, ALoadedStatePlaysOnAsTheRunThatNeverStopped) {
  constexpr uint32_t BEFORE = 25, AFTER = 30;
  for (const char* name : PLAYED) {
    SCOPED_TRACE(name);
    Console& console = test::console();
    console.riot.timer = RiotTimer{};
    ASSERT_TRUE(console.loadCartridge(cart(name)));
    play(console, 0, BEFORE);
    const Bytes state = saveState(console);
    const std::vector<Frame> uninterrupted = play(console, BEFORE, AFTER);

    // The same console, after it played on past the state.
    std::string why;
    ASSERT_TRUE(console.loadState(state.data(), uint32_t(state.size()), &why)) << why;
    expectSameFrames(uninterrupted, play(console, BEFORE, AFTER));

    // A second console, started on its own and played differently: its
    // clocks since power-on, its timer and its devices are elsewhere.
    auto other = std::make_unique<Console>();
    ASSERT_TRUE(other->loadCartridge(cart(name)));
    play(*other, 1000, 7);
    ASSERT_TRUE(other->loadState(state.data(), uint32_t(state.size()), &why)) << why;
    expectSameFrames(uninterrupted, play(*other, BEFORE, AFTER));
  }
}

TEST(StatesInMemory, TheSizeIsTheSameAtEveryFrameAndAShortBufferGetsNothing) {
  for (const char* name : PLAYED) {
    SCOPED_TRACE(name);
    Console& console = test::console();
    ASSERT_TRUE(console.loadCartridge(cart(name)));
    const uint32_t size = console.stateSize();
    ASSERT_GT(size, SaveState::BLOCKS_OFFSET);
    Bytes buffer(size + 100);
    for (uint32_t frame = 0; frame < 40; ++frame) {
      playFrame(console, frame);
      ASSERT_EQ(console.stateSize(), size) << "frame " << frame;
      ASSERT_EQ(console.saveState(buffer.data(), uint32_t(buffer.size())), size) << "frame " << frame;
    }
    EXPECT_EQ(console.saveState(buffer.data(), size - 1), 0u);
  }
  auto empty = std::make_unique<Console>();
  Bytes buffer(1 << 16);
  EXPECT_EQ(empty->stateSize(), 0u);
  EXPECT_EQ(empty->saveState(buffer.data(), uint32_t(buffer.size())), 0u);
}

// Where the block with this tag starts (its tag) in a state; the state's size when it has none.
size_t blockAt(const Bytes& state, const std::string& tag) {
  size_t at = SaveState::BLOCKS_OFFSET;
  while (at + 8 <= state.size() &&
         std::string(state.begin() + long(at), state.begin() + long(at) + 4) != tag) {
    uint32_t length;
    std::memcpy(&length, &state[at + 4], 4);
    at += 8 + length;
  }
  return at < state.size() ? at : state.size();
}

// A state refused for any reason leaves the console's state bytes and its
// whole memory as they were, though a valid state of another moment of the
// same game would change them all: the blocks the loader took before the
// bad value come back from its backup.
TEST(StatesInMemory, ARefusedStateChangesNothing) {
  Console& console = test::console();
  ASSERT_TRUE(console.loadCartridge(cart("sgram0450.a78")));
  ASSERT_TRUE(console.cartridge.info.pokey);
  play(console, 0, 10);
  const Bytes earlier = saveState(console);
  play(console, 10, 15);
  const Bytes now = saveState(console);
  ASSERT_NE(earlier, now);
  const Bytes memoryNow(console.memory.base(), console.memory.base() + Memory::ADDRESS_SPACE_SIZE);

  struct Case {
    const char* name;
    const char* tag;  // nullptr: offset is into the state
    uint32_t offset;  // into the block's bytes
    Bytes bytes;      // written there; empty: the state is cut to offset bytes
  };
  const Case cases[] = {
      {"another cartridge's digest", nullptr, 21, {'X'}},
      {"cut short", nullptr, uint32_t(earlier.size() - 3), {}},
      {"a bank beyond the image", "CART", 0, {0xFF}},
      {"a TIA tone control of 16", "TIA ", 0, {16}},
      {"a TIA volume that is not AUDV x 4", "TIA ", 2, {3}},
      {"a TIA 9-bit poly position past its table", "TIA ", 14, {0xFF, 0x01, 0, 0}},
      {"a TIA sample position past the buffer", "TIA ", 36, {0x72, 0x02, 0, 0}},
      {"a POKEY channel period of 0", "POKY", 21, {0, 0, 0, 0}},
      {"a POKEY 4-bit poly index past its table", "POKY", 77, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"three POKEYs", "POKY", 0, {3}},
      {"a Maria write mode that is no header's", "MARI", 343, {0x40}},
      {"a whole cycle held as a remainder", "HELD", 0, {4}},
      {"a television system beyond PAL", "TVSY", 0, {2}},
      {"a frame longer than PAL's", "PCLK", 8, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = earlier;
    size_t at = c.offset;
    if (c.tag) {
      const size_t block = blockAt(bad, c.tag);
      ASSERT_LT(block, bad.size());
      at = block + 8 + c.offset;
    }
    if (c.bytes.empty())
      bad.resize(at);
    else
      std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(at));
    std::string why;
    EXPECT_FALSE(console.loadState(bad.data(), uint32_t(bad.size()), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(saveState(console), now);
    EXPECT_TRUE(std::memcmp(console.memory.base(), memoryNow.data(), memoryNow.size()) == 0);
  }
  // The unchanged state still loads.
  EXPECT_TRUE(console.loadState(earlier.data(), uint32_t(earlier.size())));
  EXPECT_EQ(saveState(console), earlier);
}

// The SaveKey's memory is the device's own: a load neither rolls it back
// nor writes it anywhere, and the working folder is left as it was.
TEST(StatesInMemory, ALoadTouchesNoFileAndKeepsTheSaveKeysMemory) {
  test::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.file(""));
  auto listing = [] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
      names.push_back(entry.path().filename().string() + " " + std::to_string(entry.file_size()));
    return names;
  };
  Console& console = test::console();
  ASSERT_TRUE(console.loadCartridge(cart("savekey.a78")));
  play(console, 0, 5);
  const Bytes state = saveState(console);
  play(console, 5, 60);  // the program writes its record
  const Bytes eeprom(console.save_key.memory(), console.save_key.memory() + SaveKey::SIZE);
  const std::vector<std::string> files = listing();
  EXPECT_TRUE(console.loadState(state.data(), uint32_t(state.size())));
  EXPECT_EQ(listing(), files);
  EXPECT_TRUE(std::memcmp(console.save_key.memory(), eeprom.data(), eeprom.size()) == 0);
  std::filesystem::current_path(before);
}

}  // namespace
