// One frame of sound: 262 lines of two samples, as the frame loop asks for them.
#include <benchmark/benchmark.h>

#include <memory>

#include "Console.h"

namespace {

void BM_TiaFrame(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  Tia& tia = console->tia;
  console->region.reset();
  tia.reset();
  // A pure tone on channel 0 and 9-bit noise on channel 1, both running.
  tia.writeRegister(Tia::AUDV0, 0x0F);
  tia.writeRegister(Tia::AUDF0, 5);
  tia.writeRegister(Tia::AUDC0, 4);
  tia.writeRegister(Tia::AUDV1, 0x0A);
  tia.writeRegister(Tia::AUDF1, 2);
  tia.writeRegister(Tia::AUDC1, 8);
  for (auto _ : state) {
    for (int line = 0; line < 262; ++line) tia.process(2);
    benchmark::DoNotOptimize(tia.samples.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SAMPLES_PER_FRAME);
}
BENCHMARK(BM_TiaFrame);

void BM_PokeyFrame(benchmark::State& state) {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  Pokey& pokey = console->pokey;
  console->region.reset();
  pokey.reset();
  // Four running channels: two pure tones (one at 1.79 MHz), 4-bit and 17-bit noise.
  const uint8_t writes[][2] = {
      {0x08, 0x40},                // channel 1 at 1.79 MHz
      {0x00, 120},  {0x01, 0xA8},  // pure tone, 124 clocks
      {0x02, 9},    {0x03, 0xA6},  // pure tone, 280 clocks
      {0x04, 2},    {0x05, 0xC5},  // 4-bit noise, 84 clocks
      {0x06, 3},    {0x07, 0x87},  // 17-bit noise, 112 clocks
  };
  for (const auto& w : writes) pokey.writeRegister(uint16_t(0x4000 + w[0]), w[1]);
  for (auto _ : state) {
    for (int line = 0; line < 262; ++line) pokey.process(2);
    benchmark::DoNotOptimize(pokey.samples.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SAMPLES_PER_FRAME);
}
BENCHMARK(BM_PokeyFrame);

}  // namespace
