// Rewind: the console's recent past, frame by frame, in a fixed amount of
// memory, for a front end that lets the player run the game backwards and go
// on from any frame of it.
//
// The owner pushes the console's state after every frame it runs; stepBack
// puts the console into the state of the frame before the newest one kept,
// and forgets the newest, so holding the key walks backwards one frame per
// call, and the next push after the player lets go carries on from there.
// A state does not hold the picture: a front end that shows the frame it
// stepped back to runs one frame from it (without pushing), which draws the
// frame that followed the state and leaves the ring as it was.
//
// How the frames are kept. The newest state is held whole; every older one
// is kept only as its difference from the state after it: the two XORed,
// and the XOR written as runs of zero bytes skipped and runs of changed
// bytes copied. From frame to frame a game changes a few hundred bytes of
// its RAM and registers, so a difference is a small fraction of a state.
// Stepping back XORs the newest difference into the whole state, which
// gives the state before it: one difference's work whatever the ring's
// length, so no whole states are needed along the ring, and the oldest
// difference can go without touching any other.
//
// The memory is one arena, allocated when the owner sets the budget: two
// state buffers, and the ring of differences in the rest, in which the
// oldest frames drop out when a new one needs their room. Nothing is
// allocated per frame. The state buffers take their size from the first
// state pushed; a state of another size (another cartridge) empties the ring
// and lays the arena out again. A front end empties it itself (clear) on a
// slot load, a reset, a new game or a region change, when the frames before
// are no longer the past of what plays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Console;

class Rewind {
 public:
  Rewind() = default;
  Rewind(const Rewind&) = delete;
  Rewind& operator=(const Rewind&) = delete;

  // The least budget that keeps two frames of a game whose states are
  // stateSize bytes: its two state buffers and the largest difference.
  static size_t minimumBudget(uint32_t stateSize);

  // Allocates the arena of budgetBytes, the ring emptied. Refused (false,
  // why set when given), the ring as it was, for a budget of 0 or when the
  // memory cannot be had. Whether it holds a game's frames push says, when
  // it sees the game's states.
  bool setBudget(size_t budgetBytes, std::string* why = nullptr);
  size_t budget() const { return arena_size; }

  // Records the console's state as the newest frame, dropping the oldest
  // frames its room needs. Refused, nothing recorded and the ring as it was,
  // with no budget set, no cartridge loaded, or a budget too small for this
  // game's states (minimumBudget).
  bool push(Console& console, std::string* why = nullptr);

  // Loads the state of the frame before the newest kept into the console
  // and forgets the newest. False, the console and the ring as they were,
  // when no earlier frame is kept or the console refuses the state (a
  // cartridge changed without clear); why says which.
  bool stepBack(Console& console, std::string* why = nullptr);

  // Forgets every frame; the budget stays allocated.
  void clear();

  // The frames kept: the newest and those a step back can reach.
  uint32_t frames() const { return differences + (have_newest ? 1u : 0u); }
  // The bytes the frames take: the state buffers and the differences in the
  // ring. Never more than budget().
  size_t bytesUsed() const;
  // The bytes of the newest difference pushed (0 before the second push):
  // what one frame of this game costs.
  uint32_t lastDifferenceBytes() const { return last_difference; }

 private:
  // A record in the ring: its payload's length, the payload, the length
  // again, so that the ring can be walked from either end.
  static constexpr uint32_t RECORD_OVERHEAD = 8;
  static uint32_t worstDifference(uint32_t stateSize);

  void layOut(uint32_t stateSize);
  void dropOldest();
  // The contiguous bytes free at head, after dropping the oldest records that
  // stand in their way; false when the ring cannot give them even empty.
  bool makeRoom(uint32_t bytes);

  std::unique_ptr<uint8_t[]> arena;
  size_t arena_size = 0;
  uint32_t state_size = 0;     // the layout's: 0 before the first push
  uint8_t* newest = nullptr;   // the newest state, whole
  uint8_t* scratch = nullptr;  // where the next state is taken
  uint8_t* ring = nullptr;
  size_t ring_size = 0;

  // Records live in [tail, head), or, wrapped, in [tail, wrap_end) and then
  // [0, head).
  size_t tail = 0;
  size_t head = 0;
  size_t wrap_end = 0;
  bool wrapped = false;
  uint32_t differences = 0;
  bool have_newest = false;
  uint32_t last_difference = 0;
};
