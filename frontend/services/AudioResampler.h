// AudioResampler: the console's sound levels, taken at the chips' rate (two a
// scanline), become centred 16-bit samples at the sound device's rate.
//
// Band-limited, so that the step from one rate to the other adds no tones of
// its own (linear interpolation between the levels leaves images of every
// harmonic, folded back as inharmonic tones some 50 dB below the note), and
// centred by a DC-blocking high-pass like the coupling capacitor of the
// console's output stage: the chips' levels are unsigned (silence is 0, a tone
// swings between 0 and its volume), and without it every start and stop of a
// sound would move the output's mean by half the volume. The ratio can be
// nudged by a few parts per million, so that a rate control can hold the
// device's queue at its target. Nothing is allocated after init.
#pragma once
#include <cstdint>

// How the levels are resampled; both keep every tone that the chips' stream
// does not hold at least 85 dB below the note.
enum class ResamplerEngine : uint8_t {
  // The sound library's windowed-sinc resampler, after a high-pass at the
  // input rate. Its cost follows the samples, and it computes in floating
  // point unless the library was built for fixed point.
  LIBRARY,
  // Band-limited steps: the levels are a staircase, and each step adds a
  // windowed-sinc impulse to a buffer that a leaky sum (the high-pass) turns
  // into samples. Its cost follows the level changes, a few dozen a frame for
  // a tone, and after init it is integer arithmetic only: the handheld's.
  // There, with the ring and the callback, a frame's sound takes 42 000
  // (silence) to 128 000 (a POKEY tone) instructions; the library's engine,
  // as the distribution builds it (floating point; a fixed-point build
  // would do as many products), takes some 720 000 whatever plays.
  STEPS,
};

// The engine of this build when none is named: STEPS for the handheld's
// processor class (the handheld build and every MIPS build, so that the
// instruction budget measured on one is the other's), LIBRARY elsewhere.
ResamplerEngine resampler_default_engine();

// The library's quality, 0 to 10: the filter's length and its stop-band
// attenuation. 3 (48 taps) is the cheapest that keeps every tone the chips'
// stream does not hold more than 90 dB below the note; 2 leaves a 4-bit
// polynomial tone's images only 72 dB down, and 5 costs half as much again
// for no difference heard (bench/resampler_bench.cpp gives the cost).
constexpr int32_t RESAMPLER_DEFAULT_QUALITY = 3;

// The high-pass's corner, in Hz: below the lowest notes the chips play, and it
// centres a sound within a few tens of milliseconds.
constexpr int32_t RESAMPLER_HIGH_PASS_HZ = 20;

// Sets up a resampler from inputRate levels a second to outputRate samples a
// second, at rest (silence, no nudge). Returns false, and leaves the previous
// set-up working, when a rate is not positive or the engine cannot take the
// pair (STEPS: an output rate 8 or more times the input's).
bool resampler_init(int32_t inputRate, int32_t outputRate,
                    ResamplerEngine engine = resampler_default_engine(),
                    int32_t quality = RESAMPLER_DEFAULT_QUALITY);

// Takes input faster (ppm > 0) or slower (ppm < 0) than the nominal ratio by
// ppm parts per million, from the next input on: with ppm > 0 the same input
// gives fewer output samples. A request less than RESAMPLER_NUDGE_DEADBAND_PPM
// from the nudge in force leaves the ratio alone: each move rebuilds the
// library's filter table, in floating point even in its fixed-point build,
// and a rate control asks for a slightly different nudge nearly every frame.
// The library's ratio then moves in steps of about 21 ppm at the usual rates. Kept
// across a reset; init clears it.
constexpr int32_t RESAMPLER_NUDGE_DEADBAND_PPM = 50;  // 0.09 cents: no one hears a move this small
void resampler_set_ratio_nudge(int32_t ppm);
// The nudge in force, in ppm.
int32_t resampler_ratio_nudge();

// Resamples count levels, each becoming level x scale (limited to the 16-bit
// range) before the high-pass, into at most capacity samples at out; returns
// how many it wrote. All the input is consumed whatever the capacity, so time
// stays in step: samples beyond the capacity are lost. STEPS takes a scale
// above 512 as 512 (a level of 64 fills the 16 bits from there on). Before
// any init it sets itself up for the NTSC console's rate and a 44100 Hz device.
int32_t resampler_process(const uint8_t* levels, int32_t count, int32_t scale, int16_t* out,
                          int32_t capacity);

// Back to silence at rest: the filters' memories and the high-pass cleared,
// the rates and the nudge kept.
void resampler_reset();

// The device samples that the filter holds back: how long after a level goes
// in its effect reaches the output.
int32_t resampler_output_latency();
