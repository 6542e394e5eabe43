// Ticks: the millisecond clock and the sleep the front end paces itself by.
// Tests replace them with a fake source so that timing is computed, not waited for.
#pragma once
#include <cstdint>

struct TickSource {
  uint32_t (*now_ms)();           // the library's millisecond tick counter
  void (*sleep_ms)(uint32_t ms);  // yields the processor
  uint64_t (*now_us)();           // finer clock for the speed limiter
};

const TickSource& ticks();
void ticks_set_source(const TickSource* source);  // nullptr restores SDL's

inline uint32_t ticks_now_ms() { return ticks().now_ms(); }
inline void ticks_sleep_ms(uint32_t ms) { ticks().sleep_ms(ms); }
inline uint64_t ticks_now_us() { return ticks().now_us(); }
