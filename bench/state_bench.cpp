// States in memory, as rewind and run-ahead take one every frame: a save and
// a load of the busy test cartridge's state, against one frame of it. The
// cartridge is carts/busy.s as the build assembles it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Korvaxeon.h"

namespace {

// The busy cartridge after a second of play, or nullptr (the benchmark
// skips) when it has not been built.
std::unique_ptr<Console> busyConsole(benchmark::State& state) {
  auto console = std::make_unique<Console>();
  if (!console->loadCartridge(KORVAXEON_BUSY_CART)) {
    state.SkipWithError("build the cartridges first: " KORVAXEON_BUSY_CART);
    return nullptr;
  }
  for (int frame = 0; frame < 60; ++frame) console->runFrame(MachineInput{});
  return console;
}

void BM_BusyCartridgeFrame(benchmark::State& state) {
  auto console = busyConsole(state);
  if (!console) return;
  for (auto _ : state) console->runFrame(MachineInput{});
}
BENCHMARK(BM_BusyCartridgeFrame)->Unit(benchmark::kMicrosecond);

void BM_SaveStateInMemory(benchmark::State& state) {
  auto console = busyConsole(state);
  if (!console) return;
  std::vector<uint8_t> buffer(console->stateSize());
  for (auto _ : state) benchmark::DoNotOptimize(console->saveState(buffer.data(), uint32_t(buffer.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_SaveStateInMemory)->Unit(benchmark::kMicrosecond);

void BM_LoadStateFromMemory(benchmark::State& state) {
  auto console = busyConsole(state);
  if (!console) return;
  std::vector<uint8_t> buffer(console->stateSize());
  console->saveState(buffer.data(), uint32_t(buffer.size()));
  for (auto _ : state) benchmark::DoNotOptimize(console->loadState(buffer.data(), uint32_t(buffer.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_LoadStateFromMemory)->Unit(benchmark::kMicrosecond);

// What run-ahead does each frame: a state taken, a frame run, the state put back.
void BM_SaveFrameLoad(benchmark::State& state) {
  auto console = busyConsole(state);
  if (!console) return;
  std::vector<uint8_t> buffer(console->stateSize());
  for (auto _ : state) {
    console->saveState(buffer.data(), uint32_t(buffer.size()));
    console->runFrame(MachineInput{});
    benchmark::DoNotOptimize(console->loadState(buffer.data(), uint32_t(buffer.size())));
  }
}
BENCHMARK(BM_SaveFrameLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
