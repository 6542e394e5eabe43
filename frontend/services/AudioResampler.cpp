#include "AudioResampler.h"

#include <speex/speex_resampler.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "SampleBuffer.h"

namespace {

constexpr int32_t FALLBACK_INPUT_RATE = 60 * SAMPLES_PER_FRAME;  // 31440: two levels a line, 262 lines, 60 Hz
constexpr int32_t FALLBACK_OUTPUT_RATE = 44100;
constexpr int64_t PPM = 1000000;
constexpr int32_t Q16_ONE = 1 << 16;

int32_t clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

int16_t to_sample(int32_t value) { return int16_t(clamp(value, INT16_MIN, INT16_MAX)); }

// The pole of a first-order high-pass with its corner at cornerHz, in 16.16:
// 1 - 2 pi fc / fs, close enough to exp(-2 pi fc / fs) this far below the rate.
int32_t high_pass_pole(int32_t sampleRate, int32_t cornerHz) {
  constexpr int64_t TWO_PI_Q16 = 411775;  // 2 pi x 65536
  return Q16_ONE - int32_t(TWO_PI_Q16 * cornerHz / sampleRate);
}

// value x pole, rounded, not floored: a floored product never decays below
// one step under zero, and silence after a sound would settle at -1.
int32_t times_pole(int32_t value, int32_t pole_q16) {
  return int32_t((int64_t(value) * pole_q16 + (Q16_ONE >> 1)) >> 16);
}

// ---- The library's windowed-sinc resampler --------------------------------
// The levels go through a high-pass at the input rate, then the library.

constexpr int32_t LIBRARY_CHUNK = 256;  // levels converted and filtered at a time
constexpr int32_t DISCARD_CHUNK = 512;  // room for output that overflows the caller's buffer
constexpr int32_t LIBRARY_FRACTION_BITS = 8;

// The library takes its ratio, input over output, as two 32-bit numbers. The
// denominator is kept below 65536: the fixed-point build of the library works
// out each output's filter phase as (position % denominator) << 15, and the
// library fails outright on moving ratios with very large denominators. That
// leaves the nudge steps of about 21 ppm, far finer than any rate control needs.
constexpr uint32_t MAX_DENOMINATOR = 65535;

struct LibraryState {
  SpeexResamplerState* speex = nullptr;
  int64_t nominal_numerator = 0;  // the ratio without a nudge, over denominator
  uint32_t numerator = 0;         // the ratio in use, over denominator
  uint32_t denominator = 0;
  // y[n] = x[n] - x[n-1] + pole y[n-1]: one zero at DC, one pole just inside it.
  int32_t pole_q16 = 0;
  int32_t previous_input = 0;
  int32_t output_q8 = 0;  // the high-pass's output with 8 fraction bits, so that it decays to zero
  int16_t filtered[LIBRARY_CHUNK];
  int16_t discard[DISCARD_CHUNK];
};

// ---- Band-limited steps -----------------------------------------------------
// The chips hold each level until the next, so their output is a staircase.
// Each step of height d at output time t adds d times a band-limited impulse,
// read from a table at t's fraction, to a buffer of differences, and the
// output is that buffer summed up. The sum leaks a little, which makes it the
// high-pass as well. The work follows the level changes, not the samples (a
// tone changes level a few dozen times a frame), and after init it is all
// integer arithmetic, for processors without floating point. Heights are in
// levels; the scale to samples comes last.

// Output samples one step is spread over: with 64 (and an 85 dB window) every
// tone the chips' stream does not hold stays 90 dB below the note, with 48
// only 82 dB.
constexpr int32_t STEP_TAPS = 64;
constexpr int32_t STEP_PHASE_BITS = 6;  // table rows between two output samples, interpolated between
constexpr int32_t STEP_PHASES = 1 << STEP_PHASE_BITS;
constexpr int32_t STEP_BETWEEN_BITS = 12;  // the position between two rows
// The taps carry 23 fraction bits: with 15, the rounding of each tap, the
// same at each return of a phase, adds up to spurs 67 dB below the note.
constexpr int32_t STEP_TAP_BITS = 23;
static_assert(int64_t(UINT8_MAX) << STEP_TAP_BITS <= INT32_MAX, "a rise of levels times a tap fits 32 bits");
// Fraction bits of a level in the buffer and the sum: enough that the leak
// rounds the sum of a silence down to under half a sample step.
constexpr int32_t STEP_SUM_BITS = 17;
// The sum and its samples are worked out in 32 bits, for processors whose
// 64-bit products take several instructions: the leak drops the sum's low
// LEAK_DROP_BITS before its product (a sum under 2^8, 1/512 of a level, stops
// leaking, and rounds to a sample of 0 at any scale up to STEP_MAX_SCALE), and
// a sample is the sum's top bits times the scale. The high-passed levels and
// their band-limited overshoot keep a sum below 2^26, so both products fit.
constexpr int32_t LEAK_DROP_BITS = 8;
constexpr int32_t SAMPLE_DROP_BITS = 5;
constexpr int32_t STEP_MAX_SCALE = 512;  // a level of 64 or more fills the 16 bits beyond it anyway
static_assert((int64_t(1) << (26 - SAMPLE_DROP_BITS)) * STEP_MAX_SCALE <= INT32_MAX,
              "a sample's product fits");
constexpr int32_t STEP_BUFFER = 1024;     // output samples the buffer gathers before they are summed
constexpr int32_t STEP_MAX_ADVANCE = 16;  // output samples a level may span: the buffer's margin
constexpr double STEP_STOP_BAND_DB = 85;  // the Kaiser window's attenuation for STEP_TAPS

// A tap of the table, and how far it moves to the same tap of the next row:
// side by side, so that a step reads one row and interpolates with one
// product.
struct StepTap {
  int32_t value;
  int32_t to_next;
};

struct StepState {
  StepTap table[STEP_PHASES][STEP_TAPS];
  int32_t buffer[STEP_BUFFER + STEP_TAPS];
  uint64_t position_q32 = 0;  // output time of the next level, counted from buffer[0]
  uint64_t advance_q32 = 0;   // output samples per level
  int32_t level = 0;          // the level being held
  int32_t sum = 0;            // the leaky sum of the differences
  int32_t leak_q16 = 0;       // 1 - the high-pass's pole
};

struct ResamplerState {
  ResamplerEngine engine = ResamplerEngine::LIBRARY;
  bool ready = false;
  int32_t input_rate = 0;
  int32_t output_rate = 0;
  int32_t nudge_ppm = 0;
  LibraryState library;
  StepState steps;
};

ResamplerState resampler;

// -- the library's side --

void library_set_nominal_ratio(int32_t inputRate, int32_t outputRate) {
  LibraryState& library = resampler.library;
  const int32_t common = std::gcd(inputRate, outputRate);
  int64_t numerator = inputRate / common, denominator = outputRate / common;
  while (denominator > MAX_DENOMINATOR) {  // only rates with no common factor above 65535
    numerator = (numerator + 1) >> 1;
    denominator >>= 1;
  }
  const int64_t spread = MAX_DENOMINATOR / denominator;  // the finest steps the denominator allows
  library.nominal_numerator = numerator * spread;
  library.denominator = uint32_t(denominator * spread);
  library.numerator = uint32_t(library.nominal_numerator);
}

void library_apply_ratio() {
  const LibraryState& library = resampler.library;
  speex_resampler_set_rate_frac(library.speex, library.numerator, library.denominator,
                                uint32_t(resampler.input_rate), uint32_t(resampler.output_rate));
}

bool library_init(int32_t inputRate, int32_t outputRate, int32_t quality) {
  int error = 0;
  SpeexResamplerState* created =
      speex_resampler_init(1, uint32_t(inputRate), uint32_t(outputRate),
                           clamp(quality, SPEEX_RESAMPLER_QUALITY_MIN, SPEEX_RESAMPLER_QUALITY_MAX), &error);
  if (!created) return false;
  if (resampler.library.speex) speex_resampler_destroy(resampler.library.speex);
  resampler.library.speex = created;
  resampler.library.pole_q16 = high_pass_pole(inputRate, RESAMPLER_HIGH_PASS_HZ);
  library_set_nominal_ratio(inputRate, outputRate);
  return true;
}

void library_set_nudge(int32_t ppm) {
  LibraryState& library = resampler.library;
  // The nominal numerator moved by the nudge, to the nearest step.
  const uint32_t numerator = uint32_t((library.nominal_numerator * (PPM + ppm) + PPM / 2) / PPM);
  if (numerator == library.numerator) return;
  library.numerator = numerator;
  library_apply_ratio();
}

int16_t library_high_pass(int32_t input) {
  LibraryState& library = resampler.library;
  library.output_q8 = (input - library.previous_input) * (1 << LIBRARY_FRACTION_BITS) +
                      times_pole(library.output_q8, library.pole_q16);
  library.previous_input = input;
  return to_sample((library.output_q8 + (1 << (LIBRARY_FRACTION_BITS - 1))) >> LIBRARY_FRACTION_BITS);
}

// Hands filtered input to the library until it has taken all of it; output
// past the caller's capacity goes to the discard buffer.
int32_t library_resample(const int16_t* input, int32_t count, int16_t* out, int32_t capacity) {
  LibraryState& library = resampler.library;
  int32_t produced = 0;
  while (count > 0) {
    const bool room = produced < capacity;
    int16_t* target = room ? out + produced : library.discard;
    spx_uint32_t taken = spx_uint32_t(count);
    spx_uint32_t written = spx_uint32_t(room ? capacity - produced : DISCARD_CHUNK);
    speex_resampler_process_int(library.speex, 0, input, &taken, target, &written);
    if (room) produced += int32_t(written);
    input += taken;
    count -= int32_t(taken);
  }
  return produced;
}

int32_t library_process(const uint8_t* levels, int32_t count, int32_t scale, int16_t* out, int32_t capacity) {
  LibraryState& library = resampler.library;
  int32_t produced = 0;
  for (int32_t start = 0; start < count; start += LIBRARY_CHUNK) {
    const int32_t length = clamp(count - start, 0, LIBRARY_CHUNK);
    for (int32_t i = 0; i < length; ++i)
      library.filtered[i] = library_high_pass(clamp(levels[start + i] * scale, 0, INT16_MAX));
    produced += library_resample(library.filtered, length, out + produced, capacity - produced);
  }
  return produced;
}

void library_reset() {
  speex_resampler_reset_mem(resampler.library.speex);
  resampler.library.previous_input = 0;
  resampler.library.output_q8 = 0;
}

// -- the steps' side --

double bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// A low-pass impulse that passes the input's band and stops everything from
// half the lower rate on, where the input's images begin: a sinc in a Kaiser
// window, t in output samples from its centre.
struct StepImpulse {
  double cutoff;  // of the sinc, in cycles per output sample
  double beta;
  double half_width;
  double at(double t) const {
    const double x = t / half_width;
    if (x <= -1 || x >= 1) return 0;
    const double window = bessel_i0(beta * std::sqrt(1 - x * x)) / bessel_i0(beta);
    const double arg = 2 * M_PI * cutoff * t;
    return 2 * cutoff * window * (t == 0 ? 1 : std::sin(arg) / arg);
  }
};

StepImpulse step_impulse(int32_t inputRate, int32_t outputRate) {
  const double stop_edge = std::min(inputRate, outputRate) / 2.0 / outputRate;  // cycles per output sample
  const double transition = (STEP_STOP_BAND_DB - 7.95) / (2.285 * 2 * M_PI * STEP_TAPS);
  return {stop_edge - transition / 2, 0.1102 * (STEP_STOP_BAND_DB - 8.7), STEP_TAPS / 2.0};
}

// The impulse of a step phase x STEP_PHASES of an output sample past the
// first tap, scaled to sum to one.
void step_impulse_row(const StepImpulse& impulse, int32_t phase, int32_t* out) {
  double taps[STEP_TAPS], total = 0;
  for (int32_t j = 0; j < STEP_TAPS; ++j)
    total += taps[j] = impulse.at(j + 1 - double(phase) / STEP_PHASES - STEP_TAPS / 2);
  for (int32_t j = 0; j < STEP_TAPS; ++j)
    out[j] = int32_t(std::lround(taps[j] / total * (1 << STEP_TAP_BITS)));
}

void step_build_table(int32_t inputRate, int32_t outputRate) {
  const StepImpulse impulse = step_impulse(inputRate, outputRate);
  int32_t row[STEP_TAPS], next[STEP_TAPS];
  step_impulse_row(impulse, 0, next);
  for (int32_t phase = 0; phase < STEP_PHASES; ++phase) {
    std::memcpy(row, next, sizeof row);
    step_impulse_row(impulse, phase + 1, next);
    for (int32_t j = 0; j < STEP_TAPS; ++j) resampler.steps.table[phase][j] = {row[j], next[j] - row[j]};
  }
}

void step_set_nudge(int32_t ppm) {
  const double advance = double(resampler.output_rate) / resampler.input_rate / (1 + ppm / double(PPM));
  resampler.steps.advance_q32 = uint64_t(std::llround(std::ldexp(advance, 32)));
}

bool step_init(int32_t inputRate, int32_t outputRate) {
  if (outputRate / inputRate >= STEP_MAX_ADVANCE / 2) return false;
  step_build_table(inputRate, outputRate);
  resampler.steps.leak_q16 = Q16_ONE - high_pass_pole(outputRate, RESAMPLER_HIGH_PASS_HZ);
  return true;
}

// Spreads a step of rise levels over the taps from the step's output time on,
// interpolating between the two table rows on either side of its fraction.
void step_add(StepState& steps, uint64_t position_q32, int32_t rise) {
  const uint32_t fraction = uint32_t(position_q32);
  const int32_t row = int32_t(fraction >> (32 - STEP_PHASE_BITS));
  const int32_t between =
      int32_t((fraction >> (32 - STEP_PHASE_BITS - STEP_BETWEEN_BITS)) & ((1 << STEP_BETWEEN_BITS) - 1));
  // The table and the buffer never overlap: said so, the loop keeps its loads.
  const StepTap* __restrict taps = steps.table[row];
  int32_t* __restrict target = steps.buffer + (position_q32 >> 32);
  constexpr int32_t SHIFT = STEP_TAP_BITS - STEP_SUM_BITS;
  int32_t spread = 0;
#pragma GCC unroll 8  // on the handheld's in-order core a sixth fewer instructions a step
  for (int32_t j = 0; j < STEP_TAPS; ++j) {
    const int32_t tap = taps[j].value + ((taps[j].to_next * between) >> STEP_BETWEEN_BITS);
    // Floored, not rounded: each part is then off by under 2^-17 of a level,
    // far below any sample step, and the centre tap takes the total back.
    const int32_t part = (rise * tap) >> SHIFT;
    target[j] += part;
    spread += part;
  }
  // What the flooring lost goes to the centre tap, so the sum moves by
  // exactly the step: otherwise each step would leave a small error behind,
  // and the errors would wander as a low rumble.
  target[STEP_TAPS / 2] += rise * (1 << STEP_SUM_BITS) - spread;
}

// sum x (1 - pole), rounded.
int32_t step_leak(int32_t sum, int32_t leak_q16) {
  constexpr int32_t SHIFT = 16 - LEAK_DROP_BITS;
  return ((sum >> LEAK_DROP_BITS) * leak_q16 + (1 << (SHIFT - 1))) >> SHIFT;
}

// The leaky sum carried through a run of differences into samples.
int32_t step_sum(const int32_t* differences, int32_t count, int32_t sum, int32_t leak_q16, int32_t scale,
                 int16_t* out) {
  constexpr int32_t SHIFT = STEP_SUM_BITS - SAMPLE_DROP_BITS;
  for (int32_t i = 0; i < count; ++i) {
    sum += differences[i] - step_leak(sum, leak_q16);
    out[i] = int16_t(
        clamp(((sum >> SAMPLE_DROP_BITS) * scale + (1 << (SHIFT - 1))) >> SHIFT, INT16_MIN, INT16_MAX));
  }
  return sum;
}

// The same for samples that have no room: the sum alone.
int32_t step_sum_unheard(const int32_t* differences, int32_t count, int32_t sum, int32_t leak_q16) {
  for (int32_t i = 0; i < count; ++i) sum += differences[i] - step_leak(sum, leak_q16);
  return sum;
}

// Sums up every output sample no later step can reach, and moves the rest of
// the buffer to its start.
int32_t step_flush(int32_t scale, int16_t* out, int32_t capacity) {
  StepState& steps = resampler.steps;
  const int32_t ready = int32_t(steps.position_q32 >> 32);
  const int32_t kept = clamp(ready, 0, capacity);
  steps.sum = step_sum(steps.buffer, kept, steps.sum, steps.leak_q16, scale, out);
  steps.sum = step_sum_unheard(steps.buffer + kept, ready - kept, steps.sum, steps.leak_q16);
  std::memmove(steps.buffer, steps.buffer + ready, STEP_TAPS * sizeof steps.buffer[0]);
  std::memset(steps.buffer + STEP_TAPS, 0, size_t(ready) * sizeof steps.buffer[0]);
  steps.position_q32 -= uint64_t(ready) << 32;
  return kept;
}

int32_t step_process(const uint8_t* levels, int32_t count, int32_t scale, int16_t* out, int32_t capacity) {
  StepState& steps = resampler.steps;
  scale = clamp(scale, 0, STEP_MAX_SCALE);
  constexpr uint64_t FLUSH_AT = uint64_t(STEP_BUFFER - STEP_MAX_ADVANCE) << 32;
  // Held in locals: the levels are bytes, which may alias anything, and would
  // make every pass reload the state.
  const uint64_t advance = steps.advance_q32;
  uint64_t position = steps.position_q32;
  int32_t level = steps.level;
  int32_t produced = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (levels[i] != level) {
      step_add(steps, position, levels[i] - level);
      level = levels[i];
    }
    position += advance;
    if (position >= FLUSH_AT) {
      steps.position_q32 = position;
      produced += step_flush(scale, out + produced, capacity - produced);
      position = steps.position_q32;
    }
  }
  steps.position_q32 = position;
  steps.level = level;
  return produced + step_flush(scale, out + produced, capacity - produced);
}

void step_reset() {
  StepState& steps = resampler.steps;
  std::memset(steps.buffer, 0, sizeof steps.buffer);
  steps.position_q32 = 0;
  steps.level = 0;
  steps.sum = 0;
}

// Calls made before any init get the NTSC console's rate and the usual device's.
void ensure_set_up() {
  if (!resampler.ready) resampler_init(FALLBACK_INPUT_RATE, FALLBACK_OUTPUT_RATE);
}

void apply_nudge() {
  if (resampler.engine == ResamplerEngine::STEPS)
    step_set_nudge(resampler.nudge_ppm);
  else
    library_set_nudge(resampler.nudge_ppm);
}

}  // namespace

ResamplerEngine resampler_default_engine() {
#if defined(KORVAXEON_HANDHELD) || defined(__mips__)
  return ResamplerEngine::STEPS;
#else
  return ResamplerEngine::LIBRARY;
#endif
}

bool resampler_init(int32_t inputRate, int32_t outputRate, ResamplerEngine engine, int32_t quality) {
  if (inputRate <= 0 || outputRate <= 0) return false;
  const bool made = engine == ResamplerEngine::STEPS ? step_init(inputRate, outputRate)
                                                     : library_init(inputRate, outputRate, quality);
  if (!made) return false;
  resampler.engine = engine;
  resampler.ready = true;
  resampler.input_rate = inputRate;
  resampler.output_rate = outputRate;
  resampler.nudge_ppm = 0;
  if (engine == ResamplerEngine::STEPS)
    step_set_nudge(0);
  else
    library_apply_ratio();
  resampler_reset();
  return true;
}

void resampler_set_ratio_nudge(int32_t ppm) {
  ensure_set_up();
  ppm = clamp(ppm, int32_t(-PPM / 2), int32_t(PPM / 2));
  if (std::abs(ppm - resampler.nudge_ppm) < RESAMPLER_NUDGE_DEADBAND_PPM) return;
  resampler.nudge_ppm = ppm;
  apply_nudge();
}

int32_t resampler_ratio_nudge() { return resampler.nudge_ppm; }

int32_t resampler_process(const uint8_t* levels, int32_t count, int32_t scale, int16_t* out,
                          int32_t capacity) {
  ensure_set_up();
  if (capacity < 0) capacity = 0;
  if (resampler.engine == ResamplerEngine::STEPS) return step_process(levels, count, scale, out, capacity);
  return library_process(levels, count, scale, out, capacity);
}

void resampler_reset() {
  ensure_set_up();
  if (resampler.engine == ResamplerEngine::STEPS)
    step_reset();
  else
    library_reset();
}

int32_t resampler_output_latency() {
  ensure_set_up();
  if (resampler.engine == ResamplerEngine::STEPS) return STEP_TAPS / 2;
  return speex_resampler_get_output_latency(resampler.library.speex);
}
