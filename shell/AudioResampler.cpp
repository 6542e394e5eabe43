#include "AudioResampler.h"

#include <speex/speex_resampler.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "SampleBuffer.h"

namespace {

constexpr int32_t FALLBACK_INPUT_RATE = 60 * SAMPLES_PER_FRAME;  // 31440: two levels a line, 262 lines, 60 Hz
constexpr int32_t FALLBACK_OUTPUT_RATE = 44100;
constexpr int32_t INPUT_CHUNK = 256;    // levels converted and filtered at a time
constexpr int32_t DISCARD_CHUNK = 512;  // room for output that overflows the caller's buffer
constexpr int64_t PPM = 1000000;
constexpr int32_t Q16_ONE = 1 << 16;
constexpr int32_t HIGH_PASS_FRACTION_BITS = 8;

struct ResamplerState {
  SpeexResamplerState* speex = nullptr;
  int32_t input_rate = 0;
  int32_t output_rate = 0;
  int32_t nudge_ppm = 0;
  int64_t nominal_numerator = 0;  // the ratio without a nudge, over denominator
  uint32_t numerator = 0;         // the ratio in use, over denominator
  uint32_t denominator = 0;
  // y[n] = x[n] - x[n-1] + pole y[n-1]: one zero at DC, one pole just inside it.
  int32_t pole_q16 = 0;
  int32_t previous_input = 0;
  int32_t output_q8 = 0;  // the high-pass's output with 8 fraction bits, so that it decays to zero
  int16_t filtered[INPUT_CHUNK];
  int16_t discard[DISCARD_CHUNK];
};

ResamplerState resampler;

int32_t clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// The pole of a first-order high-pass with its corner at cornerHz, in 16.16:
// 1 - 2 pi fc / fs, close enough to exp(-2 pi fc / fs) this far below the rate.
int32_t high_pass_pole(int32_t sampleRate, int32_t cornerHz) {
  constexpr int64_t TWO_PI_Q16 = 411775;  // 2 pi x 65536
  return Q16_ONE - int32_t(TWO_PI_Q16 * cornerHz / sampleRate);
}

int16_t high_pass(int32_t input) {
  // Rounded, not floored: a floored product never decays below one step
  // under zero, and silence after a sound would settle at -1.
  const int32_t feedback = int32_t((int64_t(resampler.output_q8) * resampler.pole_q16 + (Q16_ONE >> 1)) >> 16);
  resampler.output_q8 = (input - resampler.previous_input) * (1 << HIGH_PASS_FRACTION_BITS) + feedback;
  resampler.previous_input = input;
  const int32_t rounded = (resampler.output_q8 + (1 << (HIGH_PASS_FRACTION_BITS - 1))) >> HIGH_PASS_FRACTION_BITS;
  return int16_t(clamp(rounded, INT16_MIN, INT16_MAX));
}

// The library takes its ratio, input over output, as two 32-bit numbers. The
// denominator is kept below 65536: the fixed-point build of the library works
// out each output's filter phase as (position % denominator) << 15, and the
// library fails outright on moving ratios with very large denominators. That
// leaves the nudge steps of about 21 ppm, far finer than any rate control needs.
constexpr uint32_t MAX_DENOMINATOR = 65535;

void set_nominal_ratio(int32_t inputRate, int32_t outputRate) {
  const int32_t common = std::gcd(inputRate, outputRate);
  int64_t numerator = inputRate / common, denominator = outputRate / common;
  while (denominator > MAX_DENOMINATOR) {  // only rates with no common factor above 65535
    numerator = (numerator + 1) >> 1;
    denominator >>= 1;
  }
  const int64_t spread = MAX_DENOMINATOR / denominator;  // the finest steps the denominator allows
  resampler.nominal_numerator = numerator * spread;
  resampler.denominator = uint32_t(denominator * spread);
  resampler.numerator = uint32_t(resampler.nominal_numerator);
}

// The nominal numerator moved by the nudge, to the nearest step.
uint32_t nudged_numerator(int32_t ppm) {
  return uint32_t((resampler.nominal_numerator * (PPM + ppm) + PPM / 2) / PPM);
}

void apply_ratio() {
  speex_resampler_set_rate_frac(resampler.speex, resampler.numerator, resampler.denominator,
                                uint32_t(resampler.input_rate), uint32_t(resampler.output_rate));
}

// Hands filtered input to the library until it has taken all of it; output
// past the caller's capacity goes to the discard buffer.
int32_t resample_chunk(const int16_t* input, int32_t count, int16_t* out, int32_t capacity) {
  int32_t produced = 0;
  while (count > 0) {
    const bool room = produced < capacity;
    int16_t* target = room ? out + produced : resampler.discard;
    spx_uint32_t taken = spx_uint32_t(count);
    spx_uint32_t written = spx_uint32_t(room ? capacity - produced : DISCARD_CHUNK);
    speex_resampler_process_int(resampler.speex, 0, input, &taken, target, &written);
    if (room) produced += int32_t(written);
    input += taken;
    count -= int32_t(taken);
  }
  return produced;
}

// Calls made before any init get the NTSC console's rate and the usual device's.
void ensure_set_up() {
  if (!resampler.speex) resampler_init(FALLBACK_INPUT_RATE, FALLBACK_OUTPUT_RATE);
}

}  // namespace

bool resampler_init(int32_t inputRate, int32_t outputRate, int32_t quality) {
  if (inputRate <= 0 || outputRate <= 0) return false;
  int error = 0;
  SpeexResamplerState* created =
      speex_resampler_init(1, uint32_t(inputRate), uint32_t(outputRate),
                           clamp(quality, SPEEX_RESAMPLER_QUALITY_MIN, SPEEX_RESAMPLER_QUALITY_MAX), &error);
  if (!created) return false;
  if (resampler.speex) speex_resampler_destroy(resampler.speex);
  resampler.speex = created;
  resampler.input_rate = inputRate;
  resampler.output_rate = outputRate;
  resampler.nudge_ppm = 0;
  set_nominal_ratio(inputRate, outputRate);
  apply_ratio();
  resampler.pole_q16 = high_pass_pole(inputRate, RESAMPLER_HIGH_PASS_HZ);
  resampler_reset();
  return true;
}

void resampler_set_ratio_nudge(int32_t ppm) {
  ensure_set_up();
  ppm = clamp(ppm, int32_t(-PPM / 2), int32_t(PPM / 2));
  if (std::abs(ppm - resampler.nudge_ppm) < RESAMPLER_NUDGE_DEADBAND_PPM) return;
  resampler.nudge_ppm = ppm;
  const uint32_t numerator = nudged_numerator(ppm);
  if (numerator == resampler.numerator) return;
  resampler.numerator = numerator;
  apply_ratio();
}

int32_t resampler_ratio_nudge() { return resampler.nudge_ppm; }

int32_t resampler_process(const uint8_t* levels, int32_t count, int32_t scale, int16_t* out, int32_t capacity) {
  ensure_set_up();
  if (capacity < 0) capacity = 0;
  int32_t produced = 0;
  for (int32_t start = 0; start < count; start += INPUT_CHUNK) {
    const int32_t length = clamp(count - start, 0, INPUT_CHUNK);
    for (int32_t i = 0; i < length; ++i) resampler.filtered[i] = high_pass(clamp(levels[start + i] * scale, 0, INT16_MAX));
    produced += resample_chunk(resampler.filtered, length, out + produced, capacity - produced);
  }
  return produced;
}

void resampler_reset() {
  ensure_set_up();
  speex_resampler_reset_mem(resampler.speex);
  resampler.previous_input = 0;
  resampler.output_q8 = 0;
}

int32_t resampler_output_latency() {
  ensure_set_up();
  return speex_resampler_get_output_latency(resampler.speex);
}
