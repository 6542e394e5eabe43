// The sound output's resampler: one frame of TIA levels (524, a pure tone)
// to the device's 44100 Hz, at the quality given as the argument.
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
  Frame() {
    for (int32_t i = 0; i < SAMPLES_PER_FRAME; ++i) levels[i] = (i / 13) % 2 ? 60 : 0;  // 1209 Hz
  }
};

int32_t quality_of(const benchmark::State& state) { return int32_t(state.range(0)); }

void BM_ResamplerFrame(benchmark::State& state) {
  Frame frame;
  resampler_init(NTSC_RATE, DEVICE_RATE, quality_of(state));
  int64_t produced = 0;
  for (auto _ : state) {
    produced += resampler_process(frame.levels, SAMPLES_PER_FRAME, 256, frame.out, OUTPUT_CAPACITY);
    benchmark::DoNotOptimize(frame.out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(produced);
}
BENCHMARK(BM_ResamplerFrame)->Arg(3)->Arg(4)->Arg(5)->Arg(6);

// The same with the ratio moved before every frame, as the rate control does
// while the queue is away from its target.
void BM_ResamplerFrameNudged(benchmark::State& state) {
  Frame frame;
  resampler_init(NTSC_RATE, DEVICE_RATE, quality_of(state));
  int32_t ppm = 0;
  int64_t produced = 0;
  for (auto _ : state) {
    ppm = ppm >= 5000 ? -5000 : ppm + 7;
    resampler_set_ratio_nudge(ppm);
    produced += resampler_process(frame.levels, SAMPLES_PER_FRAME, 256, frame.out, OUTPUT_CAPACITY);
    benchmark::DoNotOptimize(frame.out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(produced);
}
BENCHMARK(BM_ResamplerFrameNudged)->Arg(3)->Arg(4)->Arg(5)->Arg(6);

}  // namespace
