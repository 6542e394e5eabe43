#include "Rewind.h"

#include <cstring>
#include <new>
#include <utility>

#include "Console.h"
#include "SaveState.h"

namespace {

// A run of changed bytes ends only at 8 unchanged ones (a word): a shorter
// gap costs less copied than the two lengths (at most 6 bytes) a new run
// would start with, and so no difference is ever longer than the state plus
// one run's lengths.

// Lengths are written 7 bits to the byte, low bits first: a state's offsets
// (below 2^21, SaveState::MAX_STATE_SIZE being 2^18) take at most 3 bytes.
inline uint8_t* putLength(uint8_t* out, uint32_t value) {
  while (value >= 0x80) {
    *out++ = uint8_t(value | 0x80);
    value >>= 7;
  }
  *out++ = uint8_t(value);
  return out;
}

inline const uint8_t* getLength(const uint8_t* in, uint32_t& value) {
  value = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = *in++;
    value |= uint32_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return in;
  }
}

inline uint64_t word(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The first offset from `from` at which a and b differ; size when none. Most
// of a state is the same from one frame to the next, so the scan goes 32
// bytes at a time and finds the byte in the word that differs.
inline uint32_t nextDifference(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t size) {
  uint32_t at = from;
  while (at + 32 <= size) {
    const uint64_t x0 = word(a + at) ^ word(b + at), x1 = word(a + at + 8) ^ word(b + at + 8);
    const uint64_t x2 = word(a + at + 16) ^ word(b + at + 16), x3 = word(a + at + 24) ^ word(b + at + 24);
    if ((x0 | x1 | x2 | x3) != 0) break;
    at += 32;
  }
  while (at + 8 <= size) {
    const uint64_t x = word(a + at) ^ word(b + at);
    // The lowest differing byte of a little-endian load is the first in memory.
    if (x != 0) return at + uint32_t(__builtin_ctzll(x) >> 3);
    at += 8;
  }
  while (at < size && a[at] == b[at]) ++at;
  return at;
}

// Where the run of changed bytes that starts at first ends: at the first
// 8 unchanged bytes that line up with it, or at the state's end. Whole words
// are compared, then the run is cut back to its last changed byte.
inline uint32_t runEnd(const uint8_t* a, const uint8_t* b, uint32_t first, uint32_t size) {
  uint32_t at = first;
  uint64_t last = 0;  // the run's last word that held a change
  while (at + 8 <= size) {
    const uint64_t x = word(a + at) ^ word(b + at);
    if (x == 0) break;
    last = x;
    at += 8;
  }
  if (at + 8 > size) {
    // The state's last few bytes: a change among them ends the run after it.
    for (uint32_t i = size; i > at; --i)
      if (a[i - 1] != b[i - 1]) return i;
  }
  // The highest differing byte of a little-endian load is the last in memory.
  return at - uint32_t(__builtin_clzll(last) >> 3);
}

// Writes the XOR of previous and current as runs: the unchanged bytes
// skipped, then the changed ones (XORed), each run's two lengths first. The
// bytes written; out must hold size + 16.
uint32_t encodeDifference(const uint8_t* previous, const uint8_t* current, uint32_t size, uint8_t* out) {
  uint8_t* const start = out;
  uint32_t at = 0;  // the end of the last run written
  for (;;) {
    const uint32_t first = nextDifference(previous, current, at, size);
    if (first == size) break;
    const uint32_t end = runEnd(previous, current, first, size);
    out = putLength(out, first - at);
    out = putLength(out, end - first);
    uint32_t i = first;
    for (; i + 8 <= end; i += 8, out += 8) {
      const uint64_t x = word(previous + i) ^ word(current + i);
      std::memcpy(out, &x, 8);
    }
    for (; i < end; ++i) *out++ = uint8_t(previous[i] ^ current[i]);
    at = end;
  }
  return uint32_t(out - start);
}

// XORs a difference into state: what was the later state becomes the
// earlier one, and the other way round.
void applyDifference(const uint8_t* in, uint32_t length, uint8_t* state) {
  const uint8_t* const end = in + length;
  uint8_t* at = state;
  while (in < end) {
    uint32_t skip, count;
    in = getLength(in, skip);
    in = getLength(in, count);
    at += skip;
    for (; count >= 8; count -= 8, at += 8, in += 8) {
      const uint64_t x = word(at) ^ word(in);
      std::memcpy(at, &x, 8);
    }
    for (; count > 0; --count) *at++ ^= *in++;
  }
}

inline void putWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
inline uint32_t getWord(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

bool refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

}  // namespace

uint32_t Rewind::worstDifference(uint32_t stateSize) { return stateSize + 16; }

size_t Rewind::minimumBudget(uint32_t stateSize) {
  return 2 * size_t(stateSize) + worstDifference(stateSize) + RECORD_OVERHEAD;
}

bool Rewind::setBudget(size_t budgetBytes, std::string* why) {
  if (budgetBytes == 0) return refuse(why, "The rewind budget is 0 bytes: it holds no frame.");
  std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[budgetBytes]);
  if (!memory)
    return refuse(why, "The rewind budget of " + std::to_string(budgetBytes) + " bytes cannot be allocated.");
  arena = std::move(memory);
  arena_size = budgetBytes;
  state_size = 0;
  newest = scratch = ring = nullptr;
  ring_size = 0;
  clear();
  return true;
}

void Rewind::clear() {
  tail = head = wrap_end = 0;
  wrapped = false;
  differences = 0;
  have_newest = false;
  last_difference = 0;
}

size_t Rewind::bytesUsed() const {
  if (state_size == 0) return 0;
  const size_t held = wrapped ? (wrap_end - tail) + head : head - tail;
  return 2 * size_t(state_size) + held;
}

void Rewind::layOut(uint32_t stateSize) {
  state_size = stateSize;
  newest = arena.get();
  scratch = newest + stateSize;
  ring = scratch + stateSize;
  ring_size = arena_size - 2 * size_t(stateSize);
  clear();
}

void Rewind::dropOldest() {
  tail += RECORD_OVERHEAD + getWord(ring + tail);
  --differences;
  if (wrapped && tail == wrap_end) {
    tail = 0;
    wrapped = false;
  }
  if (differences == 0) {
    tail = head = 0;
    wrapped = false;
  }
}

bool Rewind::makeRoom(uint32_t bytes) {
  for (;;) {
    if (!wrapped) {
      // Records in [tail, head): the room is after head, or, wrapping, before tail.
      if (ring_size - head >= bytes) return true;
      if (differences == 0) {
        tail = head = 0;
        return ring_size >= bytes;
      }
      wrap_end = head;
      head = 0;
      wrapped = true;
    }
    // Records in [tail, wrap_end) and [0, head): the room is [head, tail).
    while (wrapped && tail - head < bytes) dropOldest();
    if (wrapped) return true;
  }
}

bool Rewind::push(Console& console, std::string* why) {
  if (!arena) return refuse(why, "No rewind budget is set.");
  const uint32_t size = console.stateSize();
  if (size == 0) return refuse(why, "No cartridge is loaded: there is no state to keep.");
  if (size > SaveState::MAX_STATE_SIZE)
    return refuse(why, "A state of " + std::to_string(size) + " bytes is larger than any state.");
  if (minimumBudget(size) > arena_size)
    return refuse(why, "The rewind budget of " + std::to_string(arena_size) +
                           " bytes cannot hold two frames of this game, whose states are " +
                           std::to_string(size) + " bytes: it needs at least " +
                           std::to_string(minimumBudget(size)) + ".");
  if (size != state_size) layOut(size);

  if (!have_newest) {
    if (console.saveState(newest, size) != size) return refuse(why, "The console gave no state.");
    have_newest = true;
    last_difference = 0;
    return true;
  }
  if (console.saveState(scratch, size) != size) return refuse(why, "The console gave no state.");
  // The states' heads name the format and the cartridge's digest: another
  // game's frames are not this one's past.
  if (std::memcmp(scratch, newest, SaveState::BLOCKS_OFFSET) != 0) {
    clear();
    std::swap(newest, scratch);
    have_newest = true;
    return true;
  }

  const uint32_t room = worstDifference(size) + RECORD_OVERHEAD;
  makeRoom(room);  // ring_size >= room, by minimumBudget
  uint8_t* record = ring + head;
  const uint32_t length = encodeDifference(newest, scratch, size, record + 4);
  putWord(record, length);
  putWord(record + 4 + length, length);
  head += length + RECORD_OVERHEAD;
  ++differences;
  last_difference = length + RECORD_OVERHEAD;
  std::swap(newest, scratch);
  return true;
}

bool Rewind::stepBack(Console& console, std::string* why) {
  if (differences == 0) return refuse(why, have_newest ? "No earlier frame is kept." : "No frame is kept.");
  size_t end = head;
  if (wrapped && end == 0) end = wrap_end;  // the newest record closes the first part
  const uint32_t length = getWord(ring + end - 4);
  const size_t start = end - RECORD_OVERHEAD - length;
  applyDifference(ring + start + 4, length, newest);
  std::string reason;
  if (!console.loadState(newest, state_size, &reason)) {
    applyDifference(ring + start + 4, length, newest);  // the XOR again: the newest state back
    return refuse(why, "The console refused the earlier frame's state: " + reason);
  }
  if (wrapped && head == 0) {
    head = wrap_end;
    wrapped = false;
  }
  head = start;
  --differences;
  if (differences == 0) {
    tail = head = 0;
    wrapped = false;
  }
  return true;
}
