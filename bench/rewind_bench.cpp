// The rewind ring on three cartridges: the busy frame (carts/tests/busy.s),
// the heavy homebrew screen (heavy.s) and SuperGame with RAM banks
// (rambanks.s), as the build assembles them beside busy.a78.
//
// BM_RewindFrame is a frame as a front end plays it with rewind on: the
// frame, then its state pushed; BM_RewindPush the push alone, the frame run
// with the timer paused. BM_RewindStepBack is one step back through a ring
// of 600 frames. Under callgrind, Rewind::push and Rewind::stepBack give
// each their instructions per call against Console::runFrame's.
//
// The counters: bytes_per_frame, a frame's difference and its record in the
// ring; seconds_8MB, the frames a ring of the handheld's budget really keeps
// once full, in seconds of play, and seconds_64MB the desktop's, reckoned.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Console.h"
#include "Rewind.h"

namespace {

std::string cartPath(const char* name) {
  std::string path = KORVAXEON_BUSY_CART;
  return path.substr(0, path.rfind('/') + 1) + name;
}

const char* const CARTS[] = {"busy.a78", "heavy.a78", "rambanks.a78"};

// The cartridge after a second of play, or nullptr (the benchmark skips).
std::unique_ptr<Console> playing(benchmark::State& state) {
  const std::string path = cartPath(CARTS[state.range(0)]);
  auto console = std::make_unique<Console>();
  if (!console->loadCartridge(path)) {
    state.SkipWithError(("build the cartridges first: " + path).c_str());
    return nullptr;
  }
  for (int frame = 0; frame < 60; ++frame) console->runFrame(MachineInput{});
  state.SetLabel(CARTS[state.range(0)]);
  return console;
}

// The frames a ring of budget bytes keeps when it is first full, in
// seconds; a game whose ring is not full after 20 000 frames gets those.
double secondsKept(Console& console, size_t budget) {
  Rewind rewind;
  rewind.setBudget(budget);
  uint32_t most = 0;
  for (uint32_t frame = 0; frame < 20000; ++frame) {
    console.runFrame(MachineInput{});
    rewind.push(console);
    if (rewind.frames() < most) break;  // the oldest frames dropped out
    most = rewind.frames();
  }
  return double(rewind.frames()) / console.framesPerSecond();
}

void BM_RewindFrame(benchmark::State& state) {
  auto console = playing(state);
  if (!console) return;
  Rewind rewind;
  rewind.setBudget(64u << 20);
  uint64_t bytes = 0, pushes = 0;
  for (auto _ : state) {
    console->runFrame(MachineInput{});
    rewind.push(*console);
    bytes += rewind.lastDifferenceBytes();
    ++pushes;
  }
  state.counters["state_bytes"] = console->stateSize();
  state.counters["bytes_per_frame"] = double(bytes) / double(pushes);
  // The desktop's ring takes too long to fill to be played full here: its
  // seconds are the ring's room over the bytes a frame takes.
  const double perSecond = state.counters["bytes_per_frame"] * console->framesPerSecond();
  state.counters["seconds_64MB"] = double((64u << 20) - 2 * console->stateSize()) / perSecond;
  state.counters["seconds_8MB"] = secondsKept(*console, 8u << 20);
}
BENCHMARK(BM_RewindFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_RewindPush(benchmark::State& state) {
  auto console = playing(state);
  if (!console) return;
  Rewind rewind;
  rewind.setBudget(8u << 20);
  for (auto _ : state) {
    state.PauseTiming();
    console->runFrame(MachineInput{});
    state.ResumeTiming();
    rewind.push(*console);
  }
}
BENCHMARK(BM_RewindPush)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_RewindStepBack(benchmark::State& state) {
  auto console = playing(state);
  if (!console) return;
  Rewind rewind;
  rewind.setBudget(64u << 20);
  auto fill = [&] {
    for (int frame = 0; frame < 600; ++frame) {
      console->runFrame(MachineInput{});
      rewind.push(*console);
    }
  };
  fill();
  for (auto _ : state) {
    if (!rewind.stepBack(*console)) {
      state.PauseTiming();
      fill();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RewindStepBack)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
