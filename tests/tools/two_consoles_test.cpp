// Two consoles in one program: each is a value with all of its state inside
// it, so two of them on different cartridges, run frame by frame in turn or
// at once on two threads, must each give exactly what it gives alone: the
// same pictures, RAM (the console's and the cartridge's), sound (each chip's
// samples and the console's mix) and SaveKey memory, frame after frame. Any state the core kept
// outside a console (a chip's static, a cached table written while running)
// would leak from one console into the other and show here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Korvaxeon.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

constexpr int FRAMES = 100;
constexpr uint16_t RESULT = 0x2200;  // the test card's result line, zero-ended
constexpr uint16_t RAM_END = 0x4000;

// What a console gave, frame by frame.
struct Record {
  std::vector<uint64_t> pictures;  // Maria's picture hash after each frame
  std::vector<uint64_t> memories;  // a hash of all RAM after each frame
  std::vector<uint8_t> tia;        // every frame's TIA samples, one frame after another
  std::vector<uint8_t> pokey;      // the same for both POKEYs
  std::vector<int16_t> mix;        // the console's mixed sound, one frame after another
  std::vector<uint8_t> ram;        // all RAM after the last frame
  std::vector<uint8_t> save_key;   // the SaveKey's memory after the last frame
};

uint64_t fnv(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

// The console's RAM at 0x0000-0x3FFF (chip registers among it), and the
// cartridge's: its RAM at 0x4000 and the bank of it not shown.
std::vector<uint8_t> allRam(Console& console) {
  const uint8_t* base = console.memory.base();
  const uint16_t end = console.cartridge.hasRamAt4000() ? 0x8000 : RAM_END;
  std::vector<uint8_t> ram(base, base + end);
  if (const uint8_t* hidden = console.cartridge.hiddenRamBank())
    ram.insert(ram.end(), hidden, hidden + Cartridge::BANK_SIZE);
  return ram;
}

std::string result(Console& console) { return reinterpret_cast<const char*>(console.memory.base() + RESULT); }

bool varies(const std::vector<uint8_t>& samples) {
  for (uint8_t sample : samples)
    if (sample != samples.front()) return true;
  return false;
}

// A cartridge, and what shows that its own part of the console really ran.
struct Cart {
  const char* name;
  const char* shows;
  bool (*ran)(Console& console, const Record& record);
};

const Cart BUSY = {"busy", "86 moving sprites and a TIA tone", [](Console&, const Record& r) {
                     return varies(r.tia) && r.pictures[FRAMES - 1] != r.pictures[FRAMES - 2];
                   }};
const Cart POKEYS = {"pokeydual", "two POKEYs sounding",
                     [](Console& c, const Record& r) { return c.pokey.chipCount() == 2 && varies(r.pokey); }};
const Cart RAM_BANKS = {
    "rambanks", "SuperGame bank switching with two RAM banks",
    [](Console& c, const Record&) { return result(c) == "BBAA34" && c.cartridge.hiddenRamBank(); }};
const Cart SUPERGAME = {
    "supergame512", "every one of 32 banks switched in and read each frame",
    [](Console& c, const Record&) { return result(c) == "0123456789ABCDEFGHIJKLMNOPQRSTUVV"; }};
const Cart SAVE_KEY = {"savekey", "a SaveKey record counted up and read back",
                       [](Console& c, const Record&) { return result(c) == "SAVEKEY OK"; }};
const Cart PAL = {"pal", "the PAL console's 50 Hz frame",
                  [](Console& c, const Record&) { return c.framesPerSecond() == 50; }};

// One console on one cartridge. Its SaveKey starts erased, as a new
// console's does: the device's memory is the console's own.
class Player {
 public:
  explicit Player(const Cart& cart) : cart(cart), console(std::make_unique<Console>()) {
    loaded = console->loadCartridge(std::string(KORVAXEON_CARTS_DIR) + "/" + cart.name + ".a78");
  }

  void frame() {
    Console& c = *console;
    c.runFrame(MachineInput{});
    record.pictures.push_back(c.maria.pictureHash());
    record.memories.push_back(fnv(allRam(c)));
    record.tia.insert(record.tia.end(), c.tia.samples.begin(),
                      c.tia.samples.begin() + c.region.state.tia_sample_count);
    for (const SampleBuffer& chip : c.pokey.chip_samples)
      record.pokey.insert(record.pokey.end(), chip.begin(), chip.begin() + c.region.state.pokey_sample_count);
    int16_t mixed[SAMPLE_BUFFER_SIZE];
    record.mix.insert(record.mix.end(), mixed, mixed + c.mixer.mixFrame(mixed));
  }

  void finish() {
    record.ram = allRam(*console);
    const uint8_t* key = console->save_key.memory();
    record.save_key.assign(key, key + SaveKey::SIZE);
  }

  const Cart& cart;
  std::unique_ptr<Console> console;
  bool loaded = false;
  Record record;
};

// The first frame whose entry differs, or -1; for the sample streams, the
// frame of the first differing sample.
template <typename T>
long firstDifference(const std::vector<T>& a, const std::vector<T>& b, size_t perFrame = 1) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return long(i / perFrame);
  return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()) / perFrame);
}

void expectSame(const Player& together, const Record& alone) {
  SCOPED_TRACE(together.cart.name);
  const Record& r = together.record;
  const size_t perFrame = size_t(together.console->region.state.tia_sample_count);
  EXPECT_EQ(firstDifference(r.pictures, alone.pictures), -1) << "the first frame whose picture differs";
  EXPECT_EQ(firstDifference(r.memories, alone.memories), -1) << "the first frame whose RAM differs";
  EXPECT_EQ(firstDifference(r.tia, alone.tia, perFrame), -1) << "the first frame whose TIA samples differ";
  EXPECT_EQ(firstDifference(r.pokey, alone.pokey, POKEY_MAX_CHIPS * perFrame), -1)
      << "the first frame whose POKEY samples differ";
  EXPECT_EQ(firstDifference(r.mix, alone.mix, perFrame), -1) << "the first frame whose mixed sound differs";
  EXPECT_TRUE(r.ram == alone.ram) << "RAM after the last frame";
  EXPECT_TRUE(r.save_key == alone.save_key) << "the SaveKey's memory";
}

// Runs both players' frames on two threads, started together so that the
// two consoles run side by side.
void atOnce(Player& a, Player& b) {
  std::atomic<int> ready{0};
  auto play = [&ready](Player& p) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    for (int frame = 0; frame < FRAMES; ++frame) p.frame();
    p.finish();
  };
  std::thread first(play, std::ref(a)), second(play, std::ref(b));
  first.join();
  second.join();
}

class TwoConsoles : public ::testing::Test {
 protected:
  // The cartridge run alone, checked to have done what it is there to do.
  Record alone(const Cart& cart) {
    Player player(cart);
    EXPECT_TRUE(player.loaded) << cart.name;
    if (!player.loaded) return {};
    for (int frame = 0; frame < FRAMES; ++frame) player.frame();
    player.finish();
    EXPECT_TRUE(cart.ran(*player.console, player.record)) << cart.name << " shows " << cart.shows;
    return player.record;
  }

  std::unique_ptr<Player> player(const Cart& cart) {
    auto made = std::make_unique<Player>(cart);
    EXPECT_TRUE(made->loaded) << cart.name;
    return made;
  }
};

// Pairs that meet different parts of the console: a busy picture beside two
// POKEYs, bank switching and cartridge RAM beside the SaveKey's serial bus,
// a PAL console beside an NTSC one.
struct Pair {
  const Cart& first;
  const Cart& second;
};
const Pair PAIRS[] = {{BUSY, POKEYS}, {RAM_BANKS, SAVE_KEY}, {PAL, POKEYS}, {SAVE_KEY, BUSY}};

TEST_F(TwoConsoles, TakingTurnsFrameByFrameEachGivesWhatItGivesAlone) {
  for (const Pair& pair : PAIRS) {
    SCOPED_TRACE(std::string(pair.first.name) + " beside " + pair.second.name);
    const Record first = alone(pair.first), second = alone(pair.second);
    std::unique_ptr<Player> a = player(pair.first), b = player(pair.second);
    if (!a->loaded || !b->loaded) continue;
    for (int frame = 0; frame < FRAMES; ++frame) {
      a->frame();
      b->frame();
    }
    a->finish();
    b->finish();
    expectSame(*a, first);
    expectSame(*b, second);
  }
}

TEST_F(TwoConsoles, OnTwoThreadsAtOnceEachGivesWhatItGivesAlone) {
  for (const Pair& pair : PAIRS) {
    SCOPED_TRACE(std::string(pair.first.name) + " beside " + pair.second.name);
    const Record first = alone(pair.first), second = alone(pair.second);
    std::unique_ptr<Player> a = player(pair.first), b = player(pair.second);
    if (!a->loaded || !b->loaded) continue;
    atOnce(*a, *b);
    expectSame(*a, first);
    expectSame(*b, second);
  }
}

// The same cartridge twice, taking turns, the second console started some
// frames after the first: both use the same parts of the core, each in its
// own phase, so a value one console left outside itself (a cached bank, a
// sound chip's position) is met by the other holding a different one.
TEST_F(TwoConsoles, OneCartridgeTwiceOutOfStepEachGivesWhatItGivesAlone) {
  constexpr int LATER = 7;
  for (const Cart* cart : {&BUSY, &POKEYS, &SUPERGAME, &RAM_BANKS, &SAVE_KEY}) {
    SCOPED_TRACE(cart->name);
    const Record reference = alone(*cart);
    std::unique_ptr<Player> a = player(*cart), b = player(*cart);
    if (!a->loaded || !b->loaded) continue;
    for (int frame = 0; frame < FRAMES + LATER; ++frame) {
      if (frame < FRAMES) a->frame();
      if (frame >= LATER) b->frame();
    }
    a->finish();
    b->finish();
    expectSame(*a, reference);
    expectSame(*b, reference);
  }
}

// The same cartridge on both threads: the two consoles take the same paths
// through the core at the same moments, where any shared scratch state
// would be written by both at once.
TEST_F(TwoConsoles, OneCartridgeOnTwoThreadsGivesTheSameTwice) {
  for (const Cart* cart : {&BUSY, &POKEYS, &SUPERGAME, &RAM_BANKS}) {
    SCOPED_TRACE(cart->name);
    const Record reference = alone(*cart);
    std::unique_ptr<Player> a = player(*cart), b = player(*cart);
    if (!a->loaded || !b->loaded) continue;
    atOnce(*a, *b);
    expectSame(*a, reference);
    expectSame(*b, reference);
  }
}

}  // namespace
