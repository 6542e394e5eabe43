// The sound output's resampler: one frame of TIA levels (524) to the device's
// 44100 Hz. The library's engine at the quality given as the argument; the
// band-limited steps on a tone and on their worst case, a level change at
// every sample.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "AudioResampler.h"
#include "SampleBuffer.h"

namespace {

constexpr int32_t NTSC_RATE = 60 * SAMPLES_PER_FRAME;
constexpr int32_t DEVICE_RATE = 44100;
constexpr int32_t OUTPUT_CAPACITY = 2048;

struct Frame {
  uint8_t levels[SAMPLES_PER_FRAME];
  int16_t out[OUTPUT_CAPACITY];
  explicit Frame(int32_t halfPeriod) {
    for (int32_t i = 0; i < SAMPLES_PER_FRAME; ++i) levels[i] = (i / halfPeriod) % 2 ? 60 : 0;
  }
};

constexpr int32_t TONE_HALF_PERIOD = 13;  // 1209 Hz, a pure tone with AUDF 12
constexpr int32_t FASTEST_HALF_PERIOD = 1;

// Runs frames through the resampler set up by the caller; the rate control
// moves its nudge by 7 ppm a frame when moving is set.
void run_frames(benchmark::State& state, Frame& frame, bool moving) {
  int32_t ppm = 0;
  int64_t produced = 0;
  for (auto _ : state) {
    if (moving) {
      ppm = ppm >= 5000 ? -5000 : ppm + 7;
      resampler_set_ratio_nudge(ppm);
    }
    produced += resampler_process(frame.levels, SAMPLES_PER_FRAME, 256, frame.out, OUTPUT_CAPACITY);
    benchmark::DoNotOptimize(frame.out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(produced);
}

void BM_LibraryFrame(benchmark::State& state) {
  Frame frame(TONE_HALF_PERIOD);
  resampler_init(NTSC_RATE, DEVICE_RATE, ResamplerEngine::LIBRARY, int32_t(state.range(0)));
  run_frames(state, frame, false);
}
BENCHMARK(BM_LibraryFrame)->Arg(3)->Arg(4)->Arg(5)->Arg(6);

// With the ratio moved before every frame, as the rate control does while the
// queue is away from its target.
void BM_LibraryFrameNudged(benchmark::State& state) {
  Frame frame(TONE_HALF_PERIOD);
  resampler_init(NTSC_RATE, DEVICE_RATE, ResamplerEngine::LIBRARY, int32_t(state.range(0)));
  run_frames(state, frame, true);
}
BENCHMARK(BM_LibraryFrameNudged)->Arg(3)->Arg(5);

void BM_StepsFrame(benchmark::State& state) {
  Frame frame(int32_t(state.range(0)));
  resampler_init(NTSC_RATE, DEVICE_RATE, ResamplerEngine::STEPS);
  run_frames(state, frame, true);
}
BENCHMARK(BM_StepsFrame)->Arg(TONE_HALF_PERIOD)->Arg(FASTEST_HALF_PERIOD);

}  // namespace
