// One frame of the YM2151 (1/60 s: 59 659 chip clocks, 932 samples) with
// all eight channels sounding, and the take that turns it into the
// console's 524 samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "Ym2151.h"

namespace {

void setUpEightChannels(Ym2151& chip) {
  auto write = [&](uint8_t reg, uint8_t value) {
    chip.writeAddress(reg);
    chip.writeData(value);
  };
  // Vibrato and tremolo from a fast triangle LFO, noise on channel 7.
  write(0x18, 0xD0);
  write(0x1B, 2);
  write(0x19, 0x80 | 40);
  write(0x19, 30);
  write(0x0F, 0x80 | 24);
  for (int ch = 0; ch < 8; ++ch) {
    write(uint8_t(0x20 + ch), uint8_t(0xC0 | (3 << 3) | ch));  // connection ch, feedback 3
    write(uint8_t(0x28 + ch), uint8_t(0x20 + ch * 0x09));
    write(uint8_t(0x30 + ch), uint8_t(ch * 24));
    write(uint8_t(0x38 + ch), 0x31);  // PMS 3, AMS 1
    for (int k = 0; k < 4; ++k) {
      const int slot = ch + 8 * k;
      write(uint8_t(0x40 + slot), uint8_t(0x10 * (k & 3) + k + 1));
      write(uint8_t(0x60 + slot), uint8_t(k == 3 ? 10 : 24));
      write(uint8_t(0x80 + slot), 0x5F);
      write(uint8_t(0xA0 + slot), uint8_t(0x80 | 4));  // AM on, a slow first decay
      write(uint8_t(0xC0 + slot), 0);                  // held at the first decay level: no slot falls silent
      write(uint8_t(0xE0 + slot), 0x27);
    }
    write(0x08, uint8_t(0x78 | ch));
  }
}

void runFrames(benchmark::State& state, Ym2151& chip) {
  int16_t out[524];
  for (auto _ : state) {
    chip.clock(59659);
    chip.takeSamples(out, 524);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 932);
}

void BM_Ym2151Frame(benchmark::State& state) {
  std::unique_ptr<Ym2151> chip = std::make_unique<Ym2151>();
  setUpEightChannels(*chip);
  runFrames(state, *chip);
}
BENCHMARK(BM_Ym2151Frame);

// The chip with nothing keyed since its reset, and with every channel of the
// busy set-up keyed off and its release finished (the LFO, noise and timers
// still running): a frame of silence either way.
void BM_Ym2151Idle(benchmark::State& state) {
  std::unique_ptr<Ym2151> chip = std::make_unique<Ym2151>();
  runFrames(state, *chip);
}
BENCHMARK(BM_Ym2151Idle);

void BM_Ym2151Released(benchmark::State& state) {
  std::unique_ptr<Ym2151> chip = std::make_unique<Ym2151>();
  setUpEightChannels(*chip);
  for (int ch = 0; ch < 8; ++ch) {
    chip->writeAddress(0x08);
    chip->writeData(uint8_t(ch));
  }
  for (int frame = 0; frame < 120; ++frame) chip->clock(59659);
  chip->clearSamples();
  runFrames(state, *chip);
}
BENCHMARK(BM_Ym2151Released);

}  // namespace
