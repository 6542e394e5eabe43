#include "StateIo.h"

// Two 32-bit halves, low first, as the layout has always held 64-bit counters.
void StateIo::u64(uint64_t& value) {
  uint32_t low = uint32_t(value);
  uint32_t high = uint32_t(value >> 32);
  u32(low);
  u32(high);
  if (loading()) value = uint64_t(high) << 32 | low;
}

void StateIo::copy(uint8_t* to, const uint8_t* from, uint32_t count) {
  constexpr uint32_t PIECE = 256;
  uint32_t done = 0;
  for (; count - done >= PIECE; done += PIECE) std::memcpy(to + done, from + done, PIECE);
  std::memcpy(to + done, from + done, count - done);
}
