// The rewind ring on the project's cartridges: stepping back gives exactly
// the states the frames left, newest first, through every wrap of a ring
// whose oldest frames keep dropping out; play goes on from a frame stepped
// back to as it went the first time; the memory stays within the budget; and
// what cannot be kept or loaded is refused with the ring and the console as
// they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "Rewind.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

std::string cart(const char* name) { return std::string(KORVAXEON_CARTS_DIR) + "/" + name; }

// The player's input at a frame, changing from frame to frame; another
// seed plays the game differently.
void playFrame(Console& console, uint32_t frame, uint32_t seed = 0) {
  MachineInput input{};
  input[J1_RIGHT + (frame + seed) % 4] = 1;
  input[J1_FIRE1] = (frame + seed) % 3 == 0;
  input[J2_FIRE1] = frame % 2 == seed % 2;
  console.runFrame(input);
}

Bytes stateOf(Console& console) {
  Bytes state(console.stateSize());
  EXPECT_EQ(console.saveState(state.data(), uint32_t(state.size())), state.size());
  return state;
}

// What a frame left: the state after it and its picture.
struct Moment {
  Bytes state;
  uint64_t picture;
};

// Plays count frames from first, pushing each, and returns what each left.
std::vector<Moment> playAndPush(Console& console, Rewind& rewind, uint32_t first, uint32_t count,
                                uint32_t seed = 0) {
  std::vector<Moment> moments;
  for (uint32_t frame = first; frame < first + count; ++frame) {
    playFrame(console, frame, seed);
    std::string why;
    EXPECT_TRUE(rewind.push(console, &why)) << why;
    moments.push_back({stateOf(console), console.maria.pictureHash()});
  }
  return moments;
}

// The busy frame, the heavy screen with its POKEY, SuperGame with RAM banks
// and a POKEY, the bank-switching RAM cartridge, a halted processor.
const char* const CARTS[] = {"busy.a78", "heavy.a78", "sgram0450.a78", "rambanks.a78", "halt.a78"};

TEST(Rewind, StepsBackThroughTheSavedStatesNewestFirstAndPlaysOnAsBefore) {
  constexpr uint32_t FRAMES = 40, BACK = 25;
  for (const char* name : CARTS) {
    SCOPED_TRACE(name);
    Console& console = test::console();
    ASSERT_TRUE(console.loadCartridge(cart(name)));
    for (uint32_t frame = 0; frame < 30; ++frame) playFrame(console, frame);
    Rewind rewind;
    ASSERT_TRUE(rewind.setBudget(8u << 20));
    const std::vector<Moment> played = playAndPush(console, rewind, 30, FRAMES);
    ASSERT_EQ(rewind.frames(), FRAMES);

    for (uint32_t back = 1; back <= BACK; ++back) {
      std::string why;
      ASSERT_TRUE(rewind.stepBack(console, &why)) << why;
      ASSERT_EQ(stateOf(console), played[FRAMES - 1 - back].state) << back << " frames back";
    }
    EXPECT_EQ(rewind.frames(), FRAMES - BACK);

    // From there the same input plays the same frames, pictures and states,
    // and they go into the ring as the newest again.
    const uint32_t at = FRAMES - 1 - BACK;
    const std::vector<Moment> again = playAndPush(console, rewind, 30 + at + 1, BACK);
    for (uint32_t i = 0; i < BACK; ++i) {
      ASSERT_EQ(again[i].picture, played[at + 1 + i].picture) << "frame " << i + 1 << " after the step back";
      ASSERT_EQ(again[i].state, played[at + 1 + i].state) << "frame " << i + 1 << " after the step back";
    }
    EXPECT_EQ(rewind.frames(), FRAMES);
  }
}

// Stepping back, playing another way, then stepping back again walks through
// the new frames and on into the old ones before the point where play went
// another way.
TEST(Rewind, FramesPlayedAfterAStepBackLeadBackIntoTheOlderOnes) {
  Console& console = test::console();
  ASSERT_TRUE(console.loadCartridge(cart("heavy.a78")));
  Rewind rewind;
  ASSERT_TRUE(rewind.setBudget(4u << 20));
  const std::vector<Moment> first = playAndPush(console, rewind, 0, 30);
  for (int back = 0; back < 10; ++back) ASSERT_TRUE(rewind.stepBack(console));
  ASSERT_EQ(stateOf(console), first[19].state);
  const std::vector<Moment> other = playAndPush(console, rewind, 20, 5, 1);
  ASSERT_NE(other[4].state, first[24].state) << "the other input must play another game";

  std::vector<const Bytes*> expected = {&other[3].state, &other[2].state, &other[1].state, &other[0].state};
  for (int frame = 19; frame >= 0; --frame) expected.push_back(&first[size_t(frame)].state);
  for (size_t step = 0; step < expected.size(); ++step) {
    ASSERT_TRUE(rewind.stepBack(console)) << "step " << step + 1;
    ASSERT_EQ(stateOf(console), *expected[step]) << "step " << step + 1;
  }
  // The first frame pushed is the oldest: nothing before it.
  std::string why;
  EXPECT_FALSE(rewind.stepBack(console, &why));
  EXPECT_EQ(why, "No earlier frame is kept.");
  EXPECT_EQ(stateOf(console), first[0].state) << "a refused step back moved the console";
  EXPECT_EQ(rewind.frames(), 1u);
}

// FNV-1a: one number per state, for runs too long to keep every state whole.
uint64_t digest(const Bytes& bytes) {
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// A ring a few dozen frames long, wrapped many times over: the memory never
// passes the budget, the oldest frames drop out while the kept ones stay
// many, and every frame still kept comes back exactly, back to the oldest.
TEST(Rewind, ALongRunStaysWithinTheBudgetAndKeepsItsNewestFramesExact) {
  struct Case {
    const char* cart;
    size_t budget;
    uint32_t frames;
  };
  const Case cases[] = {
      {"busy.a78", 96 * 1024, 1500}, {"heavy.a78", 128 * 1024, 1500}, {"rambanks.a78", 160 * 1024, 6000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cart);
    Console& console = test::console();
    ASSERT_TRUE(console.loadCartridge(cart(c.cart)));
    Rewind rewind;
    ASSERT_TRUE(rewind.setBudget(c.budget));
    std::vector<uint64_t> states;
    uint64_t differenceBytes = 0;
    uint32_t fewest = UINT32_MAX;
    for (uint32_t frame = 0; frame < c.frames; ++frame) {
      playFrame(console, frame);
      ASSERT_TRUE(rewind.push(console)) << "frame " << frame;
      ASSERT_LE(rewind.bytesUsed(), rewind.budget()) << "frame " << frame;
      states.push_back(digest(stateOf(console)));
      differenceBytes += rewind.lastDifferenceBytes();
      if (frame > c.frames / 2) fewest = std::min(fewest, rewind.frames());
    }
    const uint32_t size = console.stateSize();
    const size_t ring = c.budget - 2 * size;
    ASSERT_EQ(rewind.budget(), c.budget);
    ASSERT_GT(differenceBytes, 3 * ring) << "the ring must wrap several times";
    ASSERT_LT(rewind.frames(), c.frames) << "the oldest frames must have dropped out";
    // The ring gives up at most the room of two differences as large as a
    // state (the room a push clears first, the end it skips when it wraps):
    // the rest keeps frames.
    const size_t lost = 2 * (Rewind::minimumBudget(size) - 2 * size);
    const double perFrame = double(differenceBytes) / (c.frames - 1);
    const double least = ring > lost ? double(ring - lost) / perFrame : 2.0;
    EXPECT_GE(fewest, uint32_t(least)) << perFrame << " bytes a frame";

    const uint32_t kept = rewind.frames();
    for (uint32_t back = 1; back < kept; ++back) {
      ASSERT_TRUE(rewind.stepBack(console)) << back << " frames back";
      ASSERT_EQ(digest(stateOf(console)), states[c.frames - 1 - back]) << back << " frames back";
    }
    EXPECT_FALSE(rewind.stepBack(console));
  }
}

TEST(Rewind, ClearForgetsEveryFrameAndTheNextPushStartsAfresh) {
  Console& console = test::console();
  ASSERT_TRUE(console.loadCartridge(cart("busy.a78")));
  Rewind rewind;
  ASSERT_TRUE(rewind.setBudget(1u << 20));
  playAndPush(console, rewind, 0, 20);
  rewind.clear();
  EXPECT_EQ(rewind.frames(), 0u);
  EXPECT_EQ(rewind.bytesUsed(), 2 * console.stateSize()) << "the differences are gone";
  const Bytes now = stateOf(console);
  std::string why;
  EXPECT_FALSE(rewind.stepBack(console, &why));
  EXPECT_EQ(why, "No frame is kept.");
  EXPECT_EQ(stateOf(console), now);

  // The frame after the clear is the oldest: the ones before it are gone.
  const std::vector<Moment> after = playAndPush(console, rewind, 20, 3);
  ASSERT_TRUE(rewind.stepBack(console));
  ASSERT_TRUE(rewind.stepBack(console));
  EXPECT_EQ(stateOf(console), after[0].state);
  EXPECT_FALSE(rewind.stepBack(console));
}

// Another game's frames are not this one's past: its first push starts the
// ring afresh, whether its states are of the same size (busy and heavy) or
// not (rambanks).
TEST(Rewind, AnotherGamesStateStartsTheRingAfresh) {
  for (const char* next : {"heavy.a78", "rambanks.a78"}) {
    SCOPED_TRACE(next);
    Console& console = test::console();
    ASSERT_TRUE(console.loadCartridge(cart("busy.a78")));
    Rewind rewind;
    ASSERT_TRUE(rewind.setBudget(1u << 20));
    playAndPush(console, rewind, 0, 10);
    ASSERT_TRUE(console.loadCartridge(cart(next)));
    const std::vector<Moment> played = playAndPush(console, rewind, 0, 2);
    EXPECT_EQ(rewind.frames(), 2u);
    ASSERT_TRUE(rewind.stepBack(console));
    EXPECT_EQ(stateOf(console), played[0].state);
    EXPECT_FALSE(rewind.stepBack(console));
  }
}

// A step back the console refuses (the cartridge was changed behind the
// ring's back) loses nothing: the console plays on as it was, and with the
// game back the same step back works.
TEST(Rewind, AStepBackTheConsoleRefusesLosesNothing) {
  Console& console = test::console();
  ASSERT_TRUE(console.loadCartridge(cart("busy.a78")));
  Rewind rewind;
  ASSERT_TRUE(rewind.setBudget(1u << 20));
  const std::vector<Moment> played = playAndPush(console, rewind, 0, 10);
  ASSERT_TRUE(console.loadCartridge(cart("heavy.a78")));
  playFrame(console, 0);
  const Bytes heavy = stateOf(console);
  std::string why;
  EXPECT_FALSE(rewind.stepBack(console, &why));
  EXPECT_NE(why.find("refused"), std::string::npos) << why;
  EXPECT_EQ(stateOf(console), heavy);
  EXPECT_EQ(rewind.frames(), 10u);

  ASSERT_TRUE(console.loadCartridge(cart("busy.a78")));
  for (int back = 1; back <= 9; ++back) {
    ASSERT_TRUE(rewind.stepBack(console, &why)) << why;
    ASSERT_EQ(stateOf(console), played[size_t(9 - back)].state) << back << " frames back";
  }
}

// What cannot be kept is refused, with a reason, the console untouched and
// nothing recorded; the least budget push names holds two frames, and a
// third drops the oldest.
TEST(Rewind, WhatCannotBeKeptIsRefusedClearly) {
  Console& console = test::console();
  Rewind rewind;
  std::string why;
  EXPECT_FALSE(rewind.setBudget(0, &why));
  EXPECT_EQ(why, "The rewind budget is 0 bytes: it holds no frame.");
  EXPECT_FALSE(rewind.push(console, &why));
  EXPECT_EQ(why, "No rewind budget is set.");
  ASSERT_TRUE(rewind.setBudget(1u << 20));
  EXPECT_FALSE(rewind.push(console, &why));
  EXPECT_EQ(why, "No cartridge is loaded: there is no state to keep.");

  ASSERT_TRUE(console.loadCartridge(cart("busy.a78")));
  playFrame(console, 0);
  const uint32_t size = console.stateSize();
  const size_t least = Rewind::minimumBudget(size);
  EXPECT_GT(least, 2u * size);
  ASSERT_TRUE(rewind.setBudget(least - 1));
  const Bytes before = stateOf(console);
  EXPECT_FALSE(rewind.push(console, &why));
  EXPECT_EQ(why, "The rewind budget of " + std::to_string(least - 1) +
                     " bytes cannot hold two frames of this game, whose states are " + std::to_string(size) +
                     " bytes: it needs at least " + std::to_string(least) + ".");
  EXPECT_EQ(rewind.frames(), 0u);
  EXPECT_EQ(stateOf(console), before);

  ASSERT_TRUE(rewind.setBudget(least));
  const std::vector<Moment> played = playAndPush(console, rewind, 1, 3);
  EXPECT_EQ(rewind.frames(), 2u);
  EXPECT_LE(rewind.bytesUsed(), least);
  ASSERT_TRUE(rewind.stepBack(console));
  EXPECT_EQ(stateOf(console), played[1].state);
  EXPECT_FALSE(rewind.stepBack(console));
}

}  // namespace
