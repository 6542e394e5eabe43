// Test helpers for the sound output: TIA tones played from their registers,
// and the spectrum of a device stream split into what the chips' stream
// holds (its harmonics up to half the chips' rate) and everything else.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "Region.h"
#include "SampleBuffer.h"
#include "TestSupport.h"
#include "Tia.h"

namespace spectrum {

struct TiaTone {
  uint8_t control, divider, volume;  // AUDC0, AUDF0, AUDV0
};

// Runs the TIA for a number of frames, two clocks a line, and keeps every
// frame's levels in order, as the front end takes them after each frame.
inline std::vector<uint8_t> tia_levels(const TiaTone& tone, int frames) {
  Console& console = test::console();
  console.region.reset();
  console.tia.reset();
  console.tia.writeRegister(Tia::AUDC0, tone.control);
  console.tia.writeRegister(Tia::AUDF0, tone.divider);
  console.tia.writeRegister(Tia::AUDV0, tone.volume);
  std::vector<uint8_t> levels;
  for (int frame = 0; frame < frames; ++frame) {
    for (int line = 0; line < 262; ++line) console.tia.process(2);
    levels.insert(levels.end(), console.tia.samples.begin(),
                  console.tia.samples.begin() + console.region.state.tia_sample_count);
  }
  return levels;
}

// The smallest period the stream repeats with, past its first frame.
inline int32_t stream_period(const std::vector<uint8_t>& levels) {
  const size_t from = SAMPLES_PER_FRAME;
  for (size_t period = 1; period < levels.size() / 4; ++period) {
    bool repeats = true;
    for (size_t i = from; i + period < levels.size() && repeats; ++i)
      repeats = levels[i] == levels[i + period];
    if (repeats) return int32_t(period);
  }
  return 0;
}

// In place, size a power of two.
inline void fft(std::vector<std::complex<double>>& x) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> turn = std::polar(1.0, -2 * M_PI / double(length));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k, w *= turn) {
        const std::complex<double> a = x[i + k], b = x[i + k + length / 2] * w;
        x[i + k] = a + b;
        x[i + k + length / 2] = a - b;
      }
    }
  }
}

// Power in dB of each bin up to half the rate, under a 4-term Blackman-Harris
// window, whose side lobes (-92 dB) lie well below what is being looked for.
inline std::vector<double> spectrum_db(const std::vector<int16_t>& samples, size_t from, size_t size) {
  std::vector<std::complex<double>> x(size);
  for (size_t i = 0; i < size; ++i) {
    const double t = 2 * M_PI * double(i) / double(size - 1);
    const double window =
        0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    x[i] = window * samples[from + i];
  }
  fft(x);
  std::vector<double> db(size / 2);
  for (size_t i = 0; i < db.size(); ++i) db[i] = 10 * std::log10(std::norm(x[i]) + 1e-12);
  return db;
}

struct Spurs {
  double note_db;   // the strongest component the stream holds
  double worst_db;  // the strongest of everything else
  double worst_hz;
};

// Splits the spectrum into the frequencies the input stream holds (every
// multiple of its repetition rate up to half its sampling rate) and the rest.
inline Spurs find_spurs(const std::vector<double>& db, double outputRate, double repeatHz,
                        double inputNyquist) {
  constexpr double GUARD_BINS = 6;  // the window's main lobe is 4 bins each side
  const double bin_hz = outputRate / double(2 * db.size());
  Spurs spurs{-1e9, -1e9, 0};
  for (size_t bin = 0; bin < db.size(); ++bin) {
    const double hz = double(bin) * bin_hz;
    const double harmonic = std::round(hz / repeatHz);
    const bool held = harmonic * repeatHz <= inputNyquist + GUARD_BINS * bin_hz &&
                      std::abs(hz - harmonic * repeatHz) <= GUARD_BINS * bin_hz;
    if (held) {
      spurs.note_db = std::max(spurs.note_db, db[bin]);
    } else if (db[bin] > spurs.worst_db) {
      spurs.worst_db = db[bin];
      spurs.worst_hz = hz;
    }
  }
  return spurs;
}

}  // namespace spectrum
