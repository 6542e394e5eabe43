#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "StateIo.h"
#include "Ym2151.h"

namespace {

using Samples = std::vector<int>;

constexpr double SAMPLE_RATE = 3579545.0 / 64.0;

// Slot register offsets (M1, M2, C1, C2 in the registers) and key-on bits
// (M1, C1, M2, C2 in register 0x08).
constexpr int M1 = 0, M2 = 8, C1 = 16, C2 = 24;
constexpr uint8_t KEY_M1 = 0x08, KEY_C1 = 0x10, KEY_M2 = 0x20, KEY_C2 = 0x40;
constexpr uint8_t KEY_ALL = 0x78;

// The chip's frequency formula: key code 0x4A (octave 4, A) is 440 Hz, 12
// notes (with gaps at 3, 7, 11, 15) an octave from C#, 64 fractions a note.
double formulaHz(uint8_t keyCode, uint8_t fraction) {
  static const int semitone[16] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1};
  const int octave = (keyCode >> 4) & 7;
  const double notes = semitone[keyCode & 15] + fraction / 64.0;
  return 440.0 * std::pow(2.0, (octave - 4) + (notes - 8.0) / 12.0);
}

class Ym2151Test : public ::testing::Test {
 protected:
  std::unique_ptr<Ym2151> owned = std::make_unique<Ym2151>();
  Ym2151& chip = *owned;

  void write(uint8_t reg, uint8_t value) {
    chip.writeAddress(reg);
    chip.writeData(value);
  }

  // A channel of connection `connection` with no slot sounding yet, heard on both outputs.
  void channel(int ch, uint8_t connection, uint8_t keyCode, uint8_t fraction = 0, uint8_t feedback = 0) {
    write(uint8_t(0x20 + ch), uint8_t(0xC0 | (feedback << 3) | connection));
    write(uint8_t(0x28 + ch), keyCode);
    write(uint8_t(0x30 + ch), uint8_t(fraction << 2));
  }

  struct SlotSetup {
    uint8_t multiple = 1, total_level = 0, attack = 31, decay1 = 0, decay2 = 0, decay_level = 0, release = 15;
    uint8_t detune1 = 0, detune2 = 0, key_scaling = 0, am_on = 0;
  };
  void slot(int ch, int offset, const SlotSetup& s) {
    const int n = ch + offset;
    write(uint8_t(0x40 + n), uint8_t((s.detune1 << 4) | s.multiple));
    write(uint8_t(0x60 + n), s.total_level);
    write(uint8_t(0x80 + n), uint8_t((s.key_scaling << 6) | s.attack));
    write(uint8_t(0xA0 + n), uint8_t((s.am_on << 7) | s.decay1));
    write(uint8_t(0xC0 + n), uint8_t((s.detune2 << 6) | s.decay2));
    write(uint8_t(0xE0 + n), uint8_t((s.decay_level << 4) | s.release));
  }
  void key(int ch, uint8_t slots) { write(0x08, uint8_t(slots | ch)); }

  // The next `count` samples, through the chip's own buffer.
  Samples run(int count) {
    Samples out;
    out.reserve(size_t(count));
    while (int(out.size()) < count) {
      const int chunk = std::min(count - int(out.size()), Ym2151::SAMPLE_CAPACITY);
      chip.clock(uint32_t(chunk) * Ym2151::CLOCKS_PER_SAMPLE);
      out.insert(out.end(), chip.samples(), chip.samples() + chip.sampleCount());
      chip.clearSamples();
    }
    return out;
  }

  // Channel 7's C2 as noise: its output is its envelope's level with a random sign.
  void noiseProbe(const SlotSetup& s, uint8_t keyCode = 0x00) {
    write(0x0F, 0x80 | 31);
    channel(7, 7, keyCode);
    slot(7, C2, s);
  }
};

// The frequency of a tone from its rising zero crossings.
double measureHz(const Samples& s) {
  double first = -1, last = -1;
  int cycles = -1;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * SAMPLE_RATE / (last - first) : 0.0;
}

int peak(const Samples& s, size_t from = 0, size_t to = SIZE_MAX) {
  int p = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

// --- Pitch ---------------------------------------------------------------

struct PitchCase {
  uint8_t key_code, fraction, multiple, detune2;
  double ratio;  // of the formula's frequency: the multiple and detune 2
};

TEST_F(Ym2151Test, ACarriersPitchFollowsKeyCodeFractionMultipleAndDetune2) {
  const PitchCase cases[] = {
      {0x4A, 0, 1, 0, 1.0},      // A 440 Hz
      {0x4A, 32, 1, 0, 1.0},     // a half note up
      {0x40, 0, 1, 0, 1.0},      // the octave's lowest note, C#
      {0x4E, 63, 1, 0, 1.0},     // its highest, just below the next C#
      {0x1E, 0, 1, 0, 1.0},      // octave 1
      {0x7A, 17, 1, 0, 1.0},     // octave 7
      {0x2A, 0, 0, 0, 0.5},      // multiple 0 halves
      {0x3A, 5, 3, 0, 3.0},      // multiple 3
      {0x35, 0, 15, 0, 15.0},    // multiple 15
      {0x4A, 0, 1, 1, 1.41421},  // detune 2: x1.41
      {0x4A, 0, 1, 2, 1.5698},   // x1.57
      {0x4A, 0, 1, 3, 1.7310},   // x1.73
      {0x4E, 40, 1, 3, 1.7310},  // and across the octave
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key code 0x" << std::hex << int(c.key_code) << std::dec
                                    << " fraction " << int(c.fraction) << " multiple " << int(c.multiple)
                                    << " detune 2 " << int(c.detune2));
    chip.reset();
    channel(0, 7, c.key_code, c.fraction);
    SlotSetup s;
    s.multiple = c.multiple;
    s.detune2 = c.detune2;
    slot(0, C2, s);
    key(0, KEY_C2);
    const double expected = formulaHz(c.key_code, c.fraction) * c.ratio;
    EXPECT_NEAR(measureHz(run(32768)), expected, expected * 0.001);
  }
}

TEST_F(Ym2151Test, Detune1MovesThePitchByTheDataSheetsStepsEitherWay) {
  // Key code 0x7A (key code 30 for detune): detune 1 = 3 adds 22 steps of
  // 2^-20 per sample, 7 takes them away; 1 and 5 move by 8.
  const struct {
    uint8_t detune1;
    int steps;
  } cases[] = {{3, 22}, {7, -22}, {1, 8}, {5, -8}, {4, 0}};
  channel(0, 7, 0x7A);
  slot(0, C2, SlotSetup{});
  key(0, KEY_C2);
  const double plain = measureHz(run(32768));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "detune 1 = " << int(c.detune1));
    SlotSetup s;
    s.detune1 = c.detune1;
    slot(0, C2, s);
    const double shift = c.steps * SAMPLE_RATE / 1048576.0;
    EXPECT_NEAR(measureHz(run(32768)) - plain, shift, 0.05);
  }
}

// --- Connections ---------------------------------------------------------

// For each connection, what keying one of M1, C1, M2 beside C2 does to C2's
// output: adds its own tone (it is a carrier), modulates C2 (it feeds C2,
// directly or through a slot sounding), or nothing (it feeds a silent slot).
enum Effect { ADDS, MODULATES, NOTHING };
struct ConnectionCase {
  uint8_t connection;
  Effect m1, c1, m2;
};

TEST_F(Ym2151Test, EachConnectionRoutesItsSlotsToTheOutputAsTheDataSheetDraws) {
  const ConnectionCase cases[] = {
      {0, NOTHING, NOTHING, MODULATES},    // M1 > C1 > M2 > C2
      {1, NOTHING, NOTHING, MODULATES},    // (M1 + C1) > M2 > C2
      {2, MODULATES, NOTHING, MODULATES},  // (M1 + (C1 > M2)) > C2
      {3, NOTHING, MODULATES, MODULATES},  // ((M1 > C1) + M2) > C2
      {4, NOTHING, ADDS, MODULATES},       // (M1 > C1) + (M2 > C2)
      {5, MODULATES, ADDS, ADDS},          // M1 > each of C1, M2, C2
      {6, NOTHING, ADDS, ADDS},            // (M1 > C1) + M2 + C2
      {7, ADDS, ADDS, ADDS},               // M1 + C1 + M2 + C2
  };
  const struct {
    int offset;
    uint8_t key_bit;
    uint8_t multiple;
    const char* name;
  } others[] = {{M1, KEY_M1, 2, "M1"}, {C1, KEY_C1, 3, "C1"}, {M2, KEY_M2, 5, "M2"}};
  auto render = [&](uint8_t connection, uint8_t keys) {
    chip.reset();
    channel(0, connection, 0x3A);
    for (const auto& o : others) {
      SlotSetup s;
      s.multiple = o.multiple;
      s.total_level = 8;  // -6 dB: no sum reaches the 16-bit limit
      slot(0, o.offset, s);
    }
    slot(0, C2, SlotSetup{});
    key(0, keys);
    return run(4000);
  };
  for (const ConnectionCase& c : cases) {
    const Effect effects[3] = {c.m1, c.c1, c.m2};
    const Samples c2 = render(c.connection, KEY_C2);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << "connection " << int(c.connection) << ", " << others[k].name);
      const Samples both = render(c.connection, uint8_t(KEY_C2 | others[k].key_bit));
      const Samples alone = render(c.connection, others[k].key_bit);
      int off_sum = 0, off_c2 = 0;
      for (size_t i = 0; i < c2.size(); ++i) {
        off_sum = std::max(off_sum, std::abs(both[i] - (c2[i] + alone[i])));
        off_c2 = std::max(off_c2, std::abs(both[i] - c2[i]));
      }
      switch (effects[k]) {
        case ADDS:
          EXPECT_GT(peak(alone), 3000);
          EXPECT_LE(off_sum, 48);  // the DAC's rounding of three levels
          break;
        case MODULATES:
          EXPECT_EQ(peak(alone), 0);
          EXPECT_GT(off_c2, 2000);
          break;
        case NOTHING:
          EXPECT_EQ(peak(alone), 0);
          EXPECT_EQ(off_c2, 0);
          break;
      }
    }
  }
}

TEST_F(Ym2151Test, ConnectionSevenSumsItsFourSlotsEachAtItsTotalLevel) {
  // Four slots at 0, -6, -12 and -18 dB (total levels 0, 8, 16, 24 in 0.75 dB
  // steps) and multiples 1-4: the voice is their sum, each a sine of its own
  // level.
  const struct {
    int offset;
    uint8_t key_bit, multiple, total_level;
  } parts[] = {{M1, KEY_M1, 1, 0}, {C1, KEY_C1, 2, 8}, {M2, KEY_M2, 3, 16}, {C2, KEY_C2, 4, 24}};
  auto render = [&](uint8_t keys) {
    chip.reset();
    channel(0, 7, 0x2A);
    for (const auto& p : parts) {
      SlotSetup s;
      s.multiple = p.multiple;
      s.total_level = p.total_level;
      slot(0, p.offset, s);
    }
    key(0, keys);
    return run(8000);
  };
  const Samples voice = render(KEY_ALL);
  std::vector<Samples> single;
  for (const auto& p : parts) single.push_back(render(p.key_bit));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // 8168 at 0 dB, halved per 6 dB (within the DAC's rounding).
    EXPECT_NEAR(peak(single[size_t(k)]), 8168 >> k, 16);
  }
  int off = 0;
  for (size_t i = 0; i < voice.size(); ++i) {
    const int sum = single[0][i] + single[1][i] + single[2][i] + single[3][i];
    off = std::max(off, std::abs(voice[i] - sum));
  }
  EXPECT_LE(off, 64);
  EXPECT_GT(peak(voice), 9000);
}

TEST_F(Ym2151Test, M1sSelfFeedbackBendsItsWaveButKeepsItsPitch) {
  channel(0, 7, 0x4A, 0, 0);
  slot(0, M1, SlotSetup{});
  key(0, KEY_M1);
  const Samples plain = run(16384);
  chip.reset();
  channel(0, 7, 0x4A, 0, 4);  // pi/2 deep: a wave still crossing 0 once a way
  slot(0, M1, SlotSetup{});
  key(0, KEY_M1);
  const Samples bent = run(16384);
  EXPECT_NEAR(measureHz(plain), 440.0, 0.5);
  EXPECT_NEAR(measureHz(bent), 440.0, 0.5);
  int off = 0;
  for (size_t i = 0; i < plain.size(); ++i) off = std::max(off, std::abs(plain[i] - bent[i]));
  EXPECT_GT(off, 2000);
}

// --- Envelope --------------------------------------------------------------

// The family's rate law: an envelope step of rate r moves the attenuation
// every 2^(11 - r/4) steps of three samples, by 1, 1.25, 1.5 or 1.75 (r's low
// bits) on average, halved below rate 48; from 60 on, 8 a step. Samples for
// `distance` attenuation steps (of 3/32 dB) of a decay or release.
double decaySamples(int rate, int distance) {
  if (rate >= 60) return 3.0 * distance / 8.0;
  return 3.0 * distance * std::pow(2.0, 11 - rate / 4) * 8.0 / (4 + rate % 4);
}

struct ReleaseCase {
  uint8_t release, key_scaling, key_code;
  int rate;  // 4 x RR + 2, plus the key code (octave x 4 + note / 4) >> (3 - key scaling)
             // (so key scaling 0 still adds up to 3)
};

TEST_F(Ym2151Test, ReleaseTimeFollowsItsRateAndKeyScaling) {
  const ReleaseCase cases[] = {
      {15, 0, 0x00, 62}, {10, 0, 0x00, 42}, {6, 0, 0x00, 26}, {6, 0, 0x7E, 29},
      {8, 1, 0x5E, 39},  {4, 2, 0x40, 26},  {8, 3, 0x7E, 63}, {3, 3, 0x24, 23},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "RR " << int(c.release) << " KS " << int(c.key_scaling)
                                    << " key code 0x" << std::hex << int(c.key_code));
    chip.reset();
    SlotSetup s;
    s.release = c.release;
    s.key_scaling = c.key_scaling;
    noiseProbe(s, c.key_code);
    key(7, KEY_C2);
    ASSERT_GT(peak(run(64)), 8000);
    key(7, 0);
    // 48 dB down (512 steps) the level falls below 32.
    const double expected = decaySamples(c.rate, 512);
    const Samples tail = run(int(expected * 1.2) + 400);
    const auto quiet = std::find_if(tail.begin(), tail.end(), [](int v) { return std::abs(v) < 32; });
    const double measured = double(quiet - tail.begin());
    EXPECT_NEAR(measured, expected, expected * 0.05 + 3 * std::pow(2.0, std::max(0, 11 - c.rate / 4)));
  }
}

TEST_F(Ym2151Test, DecaysRunToTheFirstDecayLevelThenAtTheSecondRate) {
  // D1R 20 (rate 40) to 24 dB (level 8: 256 steps), then D2R 26 (rate 52).
  SlotSetup s;
  s.decay1 = 20;
  s.decay_level = 8;
  s.decay2 = 26;
  noiseProbe(s);
  key(7, KEY_C2);
  const Samples out = run(int(decaySamples(40, 256) + decaySamples(52, 256)) + 2000);
  auto reach = [&](int level) {
    return double(std::find_if(out.begin(), out.end(), [&](int v) { return std::abs(v) < level; }) -
                  out.begin());
  };
  // 24 dB down: level 8168 / 16; 48 dB: 8168 / 256.
  EXPECT_NEAR(reach(511), decaySamples(40, 256), decaySamples(40, 256) * 0.05 + 100);
  EXPECT_NEAR(reach(32) - reach(511), decaySamples(52, 256), decaySamples(52, 256) * 0.05 + 12);
}

TEST_F(Ym2151Test, AttackTimeHalvesEveryFourRatesAndRate62IsInstant) {
  // The attack closes a sixteenth of the remaining attenuation a move (73
  // moves of the slowest increment from silence to full); rate law as above.
  auto attackSamples = [&](uint8_t attack, uint8_t keyCode) {
    chip.reset();
    SlotSetup s;
    s.attack = attack;
    s.key_scaling = 3;
    noiseProbe(s, keyCode);
    key(7, KEY_C2);
    const Samples out = run(200000);
    return double(std::find_if(out.begin(), out.end(), [](int v) { return std::abs(v) >= 8160; }) -
                  out.begin());
  };
  const struct {
    uint8_t attack, key_code;
    int rate;
  } cases[] = {{10, 0x00, 20}, {12, 0x00, 24}, {14, 0x00, 28}, {16, 0x00, 32}, {10, 0x18, 26},
               {18, 0x1A, 42}, {20, 0x00, 40}, {22, 0x00, 44}, {23, 0x00, 46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "attack rate " << c.rate);
    const double expected = 73.0 / 512.0 * decaySamples(c.rate, 512);
    EXPECT_NEAR(attackSamples(c.attack, c.key_code), expected, expected * 0.1 + 6);
  }
  EXPECT_EQ(attackSamples(31, 0x00), 0);  // rate 62
  EXPECT_EQ(attackSamples(30, 0x7E), 0);  // 60, plus key scaling 3 of key code 31: 63
  EXPECT_GT(attackSamples(30, 0x00), 0);  // 60 alone: a few moves
}

// --- LFO -------------------------------------------------------------------

TEST_F(Ym2151Test, TheLfosSquareWaveSwingsPitchAndLevelOfTheSlotsThatFollowIt) {
  // LFO 0xC0: a cycle of 16384 samples; PMD and AMD full.
  write(0x18, 0xC0);
  write(0x1B, 1);
  write(0x19, 0x80 | 127);
  write(0x19, 127);
  // Channel 0: PMS 5 (+-100 cents, here 63/64 of a semitone).
  channel(0, 7, 0x4A);
  write(0x38, 0x50);
  slot(0, C2, SlotSetup{});
  key(0, KEY_C2);
  const Samples tone = run(16384);
  // Up 63/64 of a semitone while the square is high (+127), down 64/64 while low (-128).
  EXPECT_NEAR(measureHz(Samples(tone.begin() + 200, tone.begin() + 8000)), 440.0 * std::pow(2.0, 63.0 / 768),
              0.1);
  EXPECT_NEAR(measureHz(Samples(tone.begin() + 8400, tone.end())), 440.0 * std::pow(2.0, -64.0 / 768), 0.1);

  // Channel 7's noise slot at AMS 1: 23.9 dB down while the square is high,
  // only with its AM enable bit.
  for (uint8_t am_on : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "AM enable " << int(am_on));
    chip.reset();
    write(0x18, 0xC0);
    write(0x1B, 1);
    write(0x19, 127);
    SlotSetup s;
    s.am_on = am_on;
    noiseProbe(s);
    write(0x3F, 0x01);
    key(7, KEY_C2);
    const Samples level = run(16384);
    EXPECT_NEAR(peak(level, 8500, 16384), 8168, 16);
    EXPECT_NEAR(peak(level, 100, 8000), am_on ? 8168 * std::pow(10.0, -23.7 / 20) : 8168, 40);
  }
}

TEST_F(Ym2151Test, LfoResetHoldsTheLfoAtItsStart) {
  write(0x18, 0xFF);
  write(0x1B, 0);  // saw: phase modulation rises from 0
  write(0x19, 0x80 | 127);
  channel(0, 7, 0x4A);
  write(0x38, 0x70);
  slot(0, C2, SlotSetup{});
  write(0x01, 0x02);
  key(0, KEY_C2);
  EXPECT_NEAR(measureHz(run(16384)), 440.0, 0.1);
  write(0x01, 0x00);
  EXPECT_GT(std::abs(measureHz(run(1024)) - 440.0), 5.0);
}

// --- Noise -----------------------------------------------------------------

TEST_F(Ym2151Test, NoiseOnChannel7sC2HasNoPeriodAndASpreadSpectrum) {
  auto analyse = [](const Samples& s, double& worstCorrelation, double& biggestBand) {
    const size_t n = 4096;
    double energy = 0;
    for (size_t i = 0; i < n; ++i) energy += double(s[i]) * s[i];
    worstCorrelation = 0;
    for (size_t lag = 1; lag < 1500; ++lag) {
      double r = 0;
      for (size_t i = 0; i + lag < n; ++i) r += double(s[i]) * s[i + lag];
      worstCorrelation = std::max(worstCorrelation, r / energy);
    }
    // Energy in 8 bands of 32 frequencies each, up to half the sample rate.
    double band[8] = {}, total = 0;
    for (int k = 1; k <= 256; ++k) {
      double re = 0, im = 0;
      for (size_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (8.0 * k - 4) * double(i) / double(n);
        re += s[i] * std::cos(a);
        im += s[i] * std::sin(a);
      }
      band[(k - 1) / 32] += re * re + im * im;
      total += re * re + im * im;
    }
    biggestBand = *std::max_element(band, band + 8) / total;
  };
  double correlation = 0, band = 0;
  noiseProbe(SlotSetup{});
  key(7, KEY_C2);
  analyse(run(4096), correlation, band);
  EXPECT_LT(correlation, 0.1);
  EXPECT_LT(band, 0.25);  // white: each eighth of the spectrum holds about 1/8

  // The same slot as a tone repeats at its period and sits in one band.
  chip.reset();
  channel(7, 7, 0x4A);
  slot(7, C2, SlotSetup{});
  key(7, KEY_C2);
  analyse(run(4096), correlation, band);
  EXPECT_GT(correlation, 0.9);
  EXPECT_GT(band, 0.9);
}

// --- Timers and status -------------------------------------------------------

// Chip clocks between the second and third overflows of a timer, watched a
// sample at a time, its flag reset each time.
uint32_t timerPeriod(Ym2151& chip, uint8_t flag, uint8_t control) {
  uint32_t now = 0, seen[3] = {};
  int overflows = 0;
  while (overflows < 3 && now < 8000000) {
    chip.clock(64);
    now += 64;
    if (chip.readStatus() & flag) {
      seen[overflows++] = now;
      chip.writeAddress(0x14);
      chip.writeData(uint8_t(control | (flag << 4)));
    }
    chip.clearSamples();
  }
  return overflows == 3 ? seen[2] - seen[1] : 0;
}

TEST_F(Ym2151Test, TimerAOverflowsEvery64x1024MinusNAClocks) {
  for (int na : {0, 1, 300, 1000, 1023}) {
    SCOPED_TRACE(na);
    chip.reset();
    write(0x10, uint8_t(na >> 2));
    write(0x11, uint8_t(na & 3));
    write(0x14, 0x01);
    EXPECT_EQ(timerPeriod(chip, Ym2151::STATUS_TIMER_A, 0x01), 64u * (1024 - na));
  }
}

TEST_F(Ym2151Test, TimerBOverflowsEvery1024x256MinusNBClocks) {
  for (int nb : {0, 100, 250, 255}) {
    SCOPED_TRACE(nb);
    chip.reset();
    write(0x12, uint8_t(nb));
    write(0x14, 0x02);
    EXPECT_EQ(timerPeriod(chip, Ym2151::STATUS_TIMER_B, 0x02), 1024u * (256 - nb));
  }
}

TEST_F(Ym2151Test, TimerFlagsRaiseTheIrqLineOnlyWithTheirEnableAndClearOnReset) {
  // NA 1023, NB 255: A overflows every sample, B every 16.
  write(0x10, 0xFF);
  write(0x11, 0x03);
  write(0x12, 0xFF);
  write(0x14, 0x03);  // both run, no IRQ enabled
  chip.clock(16 * 64);
  EXPECT_EQ(chip.peekStatus() & 3, 3);
  EXPECT_FALSE(chip.irqLine());
  write(0x14, 0x07);  // IRQ A
  EXPECT_TRUE(chip.irqLine());
  write(0x14, 0x13);  // reset flag A, no IRQ enabled
  EXPECT_EQ(chip.peekStatus() & 3, 2);
  write(0x14, 0x08 | 0x03);  // IRQ B: its flag is still set
  EXPECT_TRUE(chip.irqLine());
  write(0x14, 0x08 | 0x20);  // stop both, reset B
  EXPECT_EQ(chip.peekStatus() & 3, 0);
  EXPECT_FALSE(chip.irqLine());
  chip.clock(64 * 64);  // stopped timers set nothing
  EXPECT_EQ(chip.peekStatus() & 3, 0);
  EXPECT_EQ(chip.readStatus(), chip.peekStatus());
}

TEST_F(Ym2151Test, TheBusyBitHolds64ClocksAfterADataWrite) {
  EXPECT_EQ(chip.readStatus() & Ym2151::STATUS_BUSY, 0);
  chip.writeAddress(0x20);
  EXPECT_EQ(chip.readStatus() & Ym2151::STATUS_BUSY, 0);  // an address write is not a data write
  chip.writeData(0xC7);
  EXPECT_NE(chip.readStatus() & Ym2151::STATUS_BUSY, 0);
  chip.clock(30);
  chip.clock(33);
  EXPECT_NE(chip.readStatus() & Ym2151::STATUS_BUSY, 0);
  chip.clock(1);
  EXPECT_EQ(chip.readStatus() & Ym2151::STATUS_BUSY, 0);
}

TEST_F(Ym2151Test, CsmKeysEverySlotOnAtTimerAsOverflowForOneSample) {
  // Two channels set up but never keyed; timer A every 100 samples in CSM mode.
  for (int ch : {2, 5}) {
    channel(ch, 7, 0x4A);
    SlotSetup s;
    s.release = 12;
    slot(ch, C2, s);
  }
  write(0x10, (1024 - 100) >> 2);
  write(0x11, (1024 - 100) & 3);
  write(0x14, 0x01);
  EXPECT_EQ(peak(run(300)), 0);  // without CSM the overflows key nothing
  write(0x14, 0x80);
  write(0x14, 0x81);  // CSM, restarted: overflows after samples 100 and 200
  const Samples out = run(150);
  EXPECT_EQ(peak(out, 0, 100), 0);
  EXPECT_GT(peak(out, 100, 150), 12000);  // both channels at once: one reaches 8168
  // The key lasted one sample: the slots released (rate 50, silent in 2000 samples).
  write(0x14, 0x00);
  const Samples later = run(3000);
  EXPECT_EQ(peak(later, 2000), 0);

  // A slot keyed by register 0x08 stays on through the CSM's key-off.
  chip.reset();
  channel(2, 7, 0x4A);
  slot(2, C2, SlotSetup{});
  write(0x10, 0xFF);
  write(0x11, 0x03);
  write(0x14, 0x81);
  key(2, KEY_C2);
  const Samples held = run(3000);
  EXPECT_GT(peak(held, 2900), 8000);
}

// --- Key on and reset ----------------------------------------------------------

TEST_F(Ym2151Test, KeyOnRestartsThePhaseAndKeyOffReleases) {
  channel(0, 7, 0x4A);
  SlotSetup s;
  s.release = 10;
  slot(0, C2, s);
  key(0, KEY_C2);
  const Samples first = run(100);
  key(0, 0);
  run(20000);
  key(0, KEY_C2);
  const Samples again = run(100);
  EXPECT_EQ(first, again);  // same phase and level from the key on
  EXPECT_GT(peak(first), 8000);
}

TEST_F(Ym2151Test, ASlotsPhaseRunsFromItsKeyOnWhileItsAttackIsStillInaudible) {
  // An instant attack and one of rate 32, which stays below hearing for
  // hundreds of samples: once both are at full level they are the same wave.
  auto render = [&](uint8_t attack) {
    chip.reset();
    channel(0, 7, 0x4A, 9);
    SlotSetup s;
    s.attack = attack;
    s.multiple = 3;
    slot(0, C2, s);
    key(0, KEY_C2);
    const Samples out = run(30000);
    return Samples(out.end() - 500, out.end());
  };
  const Samples instant = render(31);
  EXPECT_GT(peak(instant), 8000);
  EXPECT_EQ(render(16), instant);
}

TEST_F(Ym2151Test, ResetSilencesAndStopsEverything) {
  channel(0, 7, 0x4A);
  slot(0, C2, SlotSetup{});
  key(0, KEY_C2);
  write(0x14, 0x0F);
  run(2000);
  chip.reset();
  EXPECT_EQ(chip.peekStatus(), 0);
  EXPECT_FALSE(chip.irqLine());
  EXPECT_EQ(chip.sampleCount(), 0);
  EXPECT_EQ(peak(run(5000)), 0);
  EXPECT_EQ(chip.peekStatus(), 0);
}

// --- Samples for the console -----------------------------------------------------

TEST_F(Ym2151Test, TakeSamplesSpreadsAFramesSamplesOverTheConsolesCount) {
  channel(0, 7, 0x2A);  // 110 Hz
  slot(0, C2, SlotSetup{});
  key(0, KEY_C2);
  chip.clock(59659);  // an NTSC frame: 932 samples
  ASSERT_EQ(chip.sampleCount(), 932);
  std::vector<int16_t> made(chip.samples(), chip.samples() + 932);
  std::vector<int16_t> out(524);
  chip.takeSamples(out.data(), 524);
  EXPECT_EQ(chip.sampleCount(), 0);
  // Output j is near the chip's sample at j x 932 / 524 (a 110 Hz tone
  // moves little between neighbours).
  for (int j = 0; j < 524; ++j) {
    const int i = std::min(931, int((j + 0.5) * 932 / 524));
    EXPECT_NEAR(out[size_t(j)], made[size_t(i)], 200) << j;
  }
  // A constant stays exactly itself, and nothing made repeats the last sample.
  chip.reset();
  chip.clock(64 * 10);
  chip.takeSamples(out.data(), 5);
  EXPECT_EQ(out[0], 0);
  channel(0, 7, 0x4A);
  slot(0, C2, SlotSetup{});
  key(0, KEY_C2);
  chip.clock(64 * 7);
  const int16_t last = chip.samples()[6];
  chip.takeSamples(out.data(), 3);
  chip.takeSamples(out.data(), 4);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(out[size_t(j)], last);
}

std::vector<uint8_t> saveState(Ym2151& chip);

// --- Runs of samples -----------------------------------------------------------------

// The chip makes its samples in runs between the moments something a sample
// is made from changes (an envelope step that moves a slot, an LFO step, a
// timer's overflow, a CSM key): clocked a sample at a time it must make the
// same samples and end in the same state as clocked a frame at a time.
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

// A channel of four slots of one envelope, keyed on: connection, key code,
// attack, first decay and release rates, and its PMS/AMS register.
Writes voice(int ch, uint8_t connection, uint8_t keyCode, uint8_t attack, uint8_t decay1, uint8_t release,
             uint8_t pmsAms) {
  Writes w = {{uint8_t(0x20 + ch), uint8_t(0xC0 | (5 << 3) | connection)},
              {uint8_t(0x28 + ch), keyCode},
              {uint8_t(0x30 + ch), uint8_t(ch * 40)},
              {uint8_t(0x38 + ch), pmsAms}};
  for (int k = 0; k < 4; ++k) {
    const int n = ch + 8 * k;
    w.push_back({uint8_t(0x40 + n), uint8_t(k + 1)});
    w.push_back({uint8_t(0x60 + n), uint8_t(k == 3 ? 4 : 20)});
    w.push_back({uint8_t(0x80 + n), uint8_t(0x40 | attack)});
    w.push_back({uint8_t(0xA0 + n), uint8_t(0x80 | decay1)});
    w.push_back({uint8_t(0xC0 + n), 3});
    w.push_back({uint8_t(0xE0 + n), uint8_t(0x40 | release)});
  }
  w.push_back({0x08, uint8_t(0x78 | ch)});
  return w;
}

Writes join(std::vector<Writes> parts) {
  Writes all;
  for (const Writes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct RunCase {
  const char* name;
  Writes writes;
};

TEST_F(Ym2151Test, ClockingASampleAtATimeMakesWhatAFrameAtATimeMakes) {
  const RunCase cases[] = {
      {"slow attacks and decays, no LFO",
       join({voice(0, 4, 0x4A, 12, 9, 6, 0), voice(3, 7, 0x2E, 20, 14, 3, 0)})},
      {"a fast triangle LFO on pitch and level",
       join({{{0x18, 0xF3}, {0x1B, 2}, {0x19, 0x80 | 100}, {0x19, 90}},
             voice(1, 0, 0x5A, 31, 5, 8, 0x73),
             voice(2, 5, 0x31, 18, 7, 8, 0x00)})},
      {"the noise LFO with depths but no channel following it",
       join({{{0x18, 0xFF}, {0x1B, 3}, {0x19, 0x80 | 127}, {0x19, 127}}, voice(4, 6, 0x44, 31, 2, 15, 0)})},
      {"noise on channel 7, timers running",
       join({{{0x0F, 0x80 | 29}, {0x10, 0xF8}, {0x12, 0xF0}, {0x14, 0x03}},
             voice(7, 7, 0x60, 25, 11, 9, 0x01),
             voice(6, 2, 0x22, 28, 3, 12, 0)})},
      {"CSM keying from timer A",
       join({{{0x10, 0xE0}, {0x11, 0x01}, {0x14, 0x81}}, voice(5, 3, 0x3A, 30, 12, 10, 0)})},
      {"one side each", join({voice(0, 7, 0x4A, 31, 0, 5, 0),
                              {{0x20, 0x40 | 7}, {0x21, 0x80 | 1}},
                              voice(1, 1, 0x52, 31, 0, 5, 0),
                              {{0x21, 0x80 | 1}}})},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ym2151 framed, stepped;
    for (const auto& [reg, value] : c.writes) {
      for (Ym2151* y : {&framed, &stepped}) {
        y->writeAddress(reg);
        y->writeData(value);
      }
    }
    Samples a, b;
    for (int frame = 0; frame < 12; ++frame) {
      // Keys off half way, so the releases are in it too.
      if (frame == 6)
        for (Ym2151* y : {&framed, &stepped})
          for (int ch = 0; ch < 8; ++ch) {
            y->writeAddress(0x08);
            y->writeData(uint8_t(ch));
          }
      framed.clock(59659);
      a.insert(a.end(), framed.samples(), framed.samples() + framed.sampleCount());
      framed.clearSamples();
      for (int i = 0; i < 932; ++i) {
        stepped.clock(i == 931 ? 59659 - 931 * 64 : 64);
        b.insert(b.end(), stepped.samples(), stepped.samples() + stepped.sampleCount());
        stepped.clearSamples();
      }
      ASSERT_EQ(framed.peekStatus(), stepped.peekStatus()) << "frame " << frame;
    }
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(peak(a), 1000);
    size_t first = 0;
    while (first < a.size() && a[first] == b[first]) ++first;
    EXPECT_EQ(first, a.size()) << "first different sample";
    EXPECT_EQ(saveState(framed), saveState(stepped));
  }
}

// --- State -------------------------------------------------------------------------

std::vector<uint8_t> saveState(Ym2151& chip) {
  StateIo measure(StateIo::Mode::Measure, nullptr, 0);
  chip.describe(measure);
  std::vector<uint8_t> data(measure.length());
  StateIo save(StateIo::Mode::Save, data.data(), uint32_t(data.size()));
  chip.describe(save);
  EXPECT_TRUE(save.ok());
  return data;
}

TEST_F(Ym2151Test, AStateLoadedAgainReplaysTheSameSamples) {
  // Everything moving: a feedback voice with vibrato and tremolo from the
  // noise LFO, noise on channel 7, both timers, envelopes mid-decay.
  write(0x18, 0xE7);
  write(0x1B, 3);
  write(0x19, 0x80 | 90);
  write(0x19, 70);
  write(0x0F, 0x80 | 20);
  channel(0, 4, 0x3C, 17, 5);
  write(0x38, 0x63);
  for (int offset : {M1, C1, M2, C2}) {
    SlotSetup s;
    s.multiple = uint8_t(offset / 8 + 1);
    s.total_level = uint8_t(offset / 2);
    s.attack = 25;
    s.decay1 = 9;
    s.decay_level = 5;
    s.decay2 = 4;
    s.release = 7;
    s.detune1 = 2;
    s.detune2 = 1;
    s.key_scaling = 2;
    s.am_on = 1;
    slot(0, offset, s);
  }
  noiseProbe(SlotSetup{});
  key(0, KEY_ALL);
  key(7, KEY_C2);
  write(0x10, 0xF0);
  write(0x12, 0xF8);
  write(0x14, 0x8F);
  run(5000);
  chip.clock(37);  // mid-sample
  chip.clearSamples();
  const std::vector<uint8_t> state = saveState(chip);
  const Samples first = run(6000);
  const uint8_t status = chip.peekStatus();

  Ym2151 other;
  StateIo load(StateIo::Mode::Load, const_cast<uint8_t*>(state.data()), uint32_t(state.size()));
  other.describe(load);
  ASSERT_TRUE(load.ok());
  std::swap(*owned, other);
  EXPECT_EQ(run(6000), first);
  EXPECT_EQ(chip.peekStatus(), status);
  EXPECT_GT(peak(first), 1000);
}

// The offset of the first byte where two states differ, -1 for none.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return long(i);
  return a.size() == b.size() ? -1 : long(n);
}

// Rewind, run-ahead and netplay hold a chip to its state: a chip loaded
// from a state taken between any two frames must go on making the same
// samples and reach the same state bytes as the chip that ran on, including
// where the chip skips work on channels it knows to be silent.
struct ResumeCase {
  const char* name;
  Writes setup;
  std::vector<std::pair<int, Writes>> at_frame;  // writes made before the frame's clocks
};

TEST(Ym2151StateTest, AChipLoadedFromAStateRunsOnAsTheChipItWasTakenFrom) {
  const Writes key_offs = {{0x08, 0}, {0x08, 1}, {0x08, 2}, {0x08, 3},
                           {0x08, 4}, {0x08, 5}, {0x08, 6}, {0x08, 7}};
  const ResumeCase cases[] = {
      // Attack rate 2 keeps channel 0 below hearing for its first frames;
      // its keys go off there, its release then moving a step only every
      // 1536 samples. Channel 3 is heard throughout.
      {"a key off during an attack still below hearing",
       join({voice(0, 7, 0x4A, 2, 0, 1, 0), voice(3, 4, 0x3A, 31, 4, 6, 0)}),
       {{1, {{0x08, 0}}}}},
      {"releases running out, one channel keyed again",
       join(
           {voice(1, 0, 0x5A, 31, 5, 8, 0), voice(2, 7, 0x31, 28, 2, 11, 0), voice(6, 5, 0x44, 31, 0, 3, 0)}),
       {{2, key_offs}, {9, {{0x08, 0x78 | 2}}}}},
      {"a total level raised out of hearing and lowered again",
       voice(4, 7, 0x4A, 31, 0, 5, 0),
       {{2, {{0x64, 0x7F}, {0x6C, 0x7F}, {0x74, 0x7F}, {0x7C, 0x7F}}}, {5, {{0x7C, 0x00}}}}},
      {"the triangle LFO on pitch and level, a channel silent in its attack following it",
       join({{{0x18, 0xF3}, {0x1B, 2}, {0x19, 0x80 | 100}, {0x19, 90}},
             voice(1, 0, 0x5A, 31, 5, 8, 0x73),
             voice(5, 7, 0x2C, 3, 0, 2, 0x72)}),
       {{3, {{0x08, 5}}}, {6, {{0x01, 0x02}}}, {8, {{0x01, 0x00}, {0x1B, 0}}}}},
      {"the noise LFO and noise on channel 7",
       join({{{0x18, 0xE7}, {0x1B, 3}, {0x19, 0x80 | 90}, {0x19, 70}, {0x0F, 0x80 | 20}},
             voice(7, 7, 0x60, 25, 11, 9, 0x63),
             voice(0, 2, 0x22, 28, 3, 12, 0x41)}),
       {{4, key_offs}}},
      // Timer A every 233 samples: its overflows end the first two frames
      // (932 and 1864 samples), so states are taken with a CSM key on still to end.
      {"CSM keying every slot from timer A",
       join({{{0x10, 0xC5}, {0x11, 0x03}, {0x14, 0x81}}, voice(5, 3, 0x3A, 30, 12, 10, 0), {{0x08, 5}}}),
       {{7, {{0x14, 0x00}}}}},
      {"both timers raising the IRQ, their flags cleared on the way",
       join({{{0x10, 0xF8}, {0x12, 0xF0}, {0x14, 0x0F}}, voice(6, 1, 0x52, 31, 0, 5, 0)}),
       {{3, {{0x14, 0x3F}}}, {5, {{0x12, 0x80}, {0x14, 0x0D}}}}},
  };
  constexpr int FRAMES = 16;
  const int take_points[] = {0, 1, 2, 3, 4, 6, 9, 12};
  auto apply = [](Ym2151& y, const Writes& writes) {
    for (const auto& [reg, value] : writes) {
      y.writeAddress(reg);
      y.writeData(value);
    }
  };
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.name);
    int loudest = 0;
    // One run to its first difference (an assertion ends the run, not the test).
    auto resumeAt = [&](int taken_at) {
      SCOPED_TRACE("state taken before frame " + std::to_string(taken_at));
      auto ran = std::make_unique<Ym2151>();
      auto loaded = std::make_unique<Ym2151>();
      // The chip loaded into has a past of its own, which the load must leave no trace of.
      apply(*loaded,
            join({{{0x18, 0xFF}, {0x19, 0x80 | 127}, {0x0F, 0x9F}}, voice(0, 6, 0x70, 31, 0, 0, 0x77)}));
      loaded->clock(59659);
      apply(*ran, c.setup);
      bool resumed = false;
      for (int frame = 0; frame < FRAMES; ++frame) {
        for (const auto& [when, writes] : c.at_frame) {
          if (when != frame) continue;
          apply(*ran, writes);
          if (resumed) apply(*loaded, writes);
        }
        if (frame == taken_at) {
          const std::vector<uint8_t> state = saveState(*ran);
          StateIo load(StateIo::Mode::Load, const_cast<uint8_t*>(state.data()), uint32_t(state.size()));
          loaded->describe(load);
          ASSERT_TRUE(load.ok());
          resumed = true;
        }
        // An NTSC frame is not a whole number of samples: the states fall
        // at different points of a sample's clocks.
        int16_t a[524], b[524];
        ran->clock(59659);
        ran->takeSamples(a, 524);
        for (int16_t v : a) loudest = std::max(loudest, std::abs(int(v)));
        if (!resumed) continue;
        loaded->clock(59659);
        loaded->takeSamples(b, 524);
        ASSERT_TRUE(std::equal(a, a + 524, b)) << "samples of frame " << frame;
        ASSERT_EQ(firstDifference(saveState(*loaded), saveState(*ran)), -1) << "state after frame " << frame;
        ASSERT_EQ(loaded->peekStatus(), ran->peekStatus()) << "frame " << frame;
        ASSERT_EQ(loaded->irqLine(), ran->irqLine()) << "frame " << frame;
      }
    };
    for (int taken_at : take_points) resumeAt(taken_at);
    EXPECT_GT(loudest, 1000);
  }
}

TEST_F(Ym2151Test, AStateWithAValueTheChipCannotHoldFailsToLoad) {
  std::vector<uint8_t> state = saveState(chip);
  // The noise shift register sits after the registers, the latch, the two
  // depths, 32 slots of 10 bytes, 8 channels of 8 bytes, the LFO counter and
  // its noise value; it is never 0.
  const size_t noise = 256 + 1 + 2 + 32 * 10 + 8 * 8 + 4 + 1;
  ASSERT_LT(noise + 4, state.size());
  for (int i = 0; i < 4; ++i) state[noise + size_t(i)] = 0;
  Ym2151 other;
  StateIo load(StateIo::Mode::Load, state.data(), uint32_t(state.size()));
  other.describe(load);
  EXPECT_FALSE(load.ok());
  // A short state fails too.
  state = saveState(chip);
  StateIo shortLoad(StateIo::Mode::Load, state.data(), uint32_t(state.size() - 1));
  other.describe(shortLoad);
  EXPECT_FALSE(shortLoad.ok());
}

// --- The half rate -----------------------------------------------------------------
// At FmRate::HALF the chip works its waveform out once a pair of samples;
// phases, envelopes, LFO, noise and timers still step every sample. So a
// measurement of time (pitch, envelope, timer, IRQ) gives what it gives at
// the full rate, to within the one sample a pair's second repeats.

// Every pair's first sample is the first of a pair from the reset on.
Samples pairFirsts(const Samples& s) {
  Samples firsts;
  for (size_t i = 0; i < s.size(); i += 2) firsts.push_back(s[i]);
  return firsts;
}

TEST_F(Ym2151Test, AtHalfRateAKeyCodesPitchIsTheFormulasToTheSameTolerance) {
  const PitchCase cases[] = {
      {0x4A, 0, 1, 0, 1.0},   {0x4E, 63, 1, 0, 1.0},    {0x1E, 0, 1, 0, 1.0},
      {0x7A, 17, 1, 0, 1.0},  {0x7A, 17, 2, 0, 2.0},  // 7.1 kHz: a pair a quarter of its wave
      {0x35, 0, 15, 0, 15.0}, {0x4E, 40, 1, 3, 1.7310},
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key code 0x" << std::hex << int(c.key_code) << std::dec
                                    << " fraction " << int(c.fraction) << " multiple " << int(c.multiple)
                                    << " detune 2 " << int(c.detune2));
    chip.reset();
    chip.setRate(FmRate::HALF);
    channel(0, 7, c.key_code, c.fraction);
    SlotSetup s;
    s.multiple = c.multiple;
    s.detune2 = c.detune2;
    slot(0, C2, s);
    key(0, KEY_C2);
    const Samples tone = run(32768);
    const double expected = formulaHz(c.key_code, c.fraction) * c.ratio;
    EXPECT_NEAR(measureHz(tone), expected, expected * 0.001);
    EXPECT_GT(peak(tone), 8000);
  }
}

TEST_F(Ym2151Test, AtHalfRateAttackAndReleaseEndWithinASampleOfTheFullRates) {
  // Samples from the key on (attack) or off (release) to where the noise
  // slot's level first crosses `level`.
  struct Case {
    const char* name;
    uint8_t attack, release, key_code;
    bool releasing;
    int level;
  } cases[] = {
      {"attack rate 20", 10, 15, 0x00, false, 8160}, {"attack rate 42", 18, 15, 0x1A, false, 8160},
      {"attack rate 46", 23, 15, 0x00, false, 8160}, {"attack rate 60", 30, 15, 0x00, false, 8160},
      {"release rate 62", 31, 15, 0x00, true, 32},   {"release rate 42", 31, 10, 0x00, true, 32},
      {"release rate 29", 31, 6, 0x7E, true, 32},    {"release rate 23", 31, 3, 0x24, true, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double reached[2] = {};
    for (FmRate rate : {FmRate::FULL, FmRate::HALF}) {
      chip.reset();
      chip.setRate(rate);
      SlotSetup s;
      s.attack = c.attack;
      s.release = c.release;
      s.key_scaling = 3;
      noiseProbe(s, c.key_code);
      key(7, KEY_C2);
      if (c.releasing) {
        ASSERT_GT(peak(run(64)), 8000);
        key(7, 0);
      }
      const Samples out = run(200000);
      const auto at = std::find_if(out.begin(), out.end(), [&](int v) {
        return c.releasing ? std::abs(v) < c.level : std::abs(v) >= c.level;
      });
      ASSERT_NE(at, out.end());
      reached[rate == FmRate::HALF] = double(at - out.begin());
    }
    EXPECT_GT(reached[0], 0);
    EXPECT_NEAR(reached[1], reached[0], 1.0);
  }
}

TEST_F(Ym2151Test, AtHalfRateTimerPeriodsAreExact) {
  chip.setRate(FmRate::HALF);
  for (int na : {0, 300, 1023}) {
    SCOPED_TRACE(na);
    chip.reset();
    channel(0, 4, 0x4A);  // a voice playing, so the waveform is being worked out
    slot(0, C1, SlotSetup{});
    key(0, KEY_C1);
    write(0x10, uint8_t(na >> 2));
    write(0x11, uint8_t(na & 3));
    write(0x14, 0x01);
    EXPECT_EQ(timerPeriod(chip, Ym2151::STATUS_TIMER_A, 0x01), 64u * (1024 - na));
  }
  for (int nb : {0, 250, 255}) {
    SCOPED_TRACE(nb);
    chip.reset();
    write(0x12, uint8_t(nb));
    write(0x14, 0x02);
    EXPECT_EQ(timerPeriod(chip, Ym2151::STATUS_TIMER_B, 0x02), 1024u * (256 - nb));
  }
  EXPECT_EQ(chip.rateChosen(), FmRate::HALF) << "a reset keeps the rate chosen";
}

// Two chips, one at each rate, given the same writes and clocked a sample
// at a time, read the same status and IRQ line at every sample, through
// both timers, CSM keying, the noise LFO and envelopes starting and ending;
// each makes its sound.
TEST_F(Ym2151Test, AtHalfRateStatusAndIrqFollowTheFullRatesSampleForSample) {
  const RunCase cases[] = {
      {"both timers raising the IRQ, noise and the noise LFO",
       join({{{0x18, 0xE7}, {0x1B, 3}, {0x19, 0x80 | 90}, {0x19, 70}, {0x0F, 0x80 | 20}},
             {{0x10, 0xF8}, {0x11, 0x02}, {0x12, 0xF0}, {0x14, 0x0F}},
             voice(7, 7, 0x60, 25, 11, 9, 0x63),
             voice(0, 2, 0x22, 28, 3, 12, 0x41)})},
      {"CSM keying every slot from timer A, timer B's IRQ",
       join({{{0x10, 0xC5}, {0x11, 0x03}, {0x12, 0xFA}, {0x14, 0x8B}}, voice(5, 3, 0x3A, 30, 12, 10, 0)})},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ym2151 full, half;
    half.setRate(FmRate::HALF);
    for (const auto& [reg, value] : c.writes)
      for (Ym2151* y : {&full, &half}) {
        y->writeAddress(reg);
        y->writeData(value);
      }
    int loudest[2] = {};
    int flags_seen = 0;
    for (int i = 0; i < 20000; ++i) {
      if (i == 9000)  // keys off: the releases are in it too
        for (Ym2151* y : {&full, &half})
          for (int ch = 0; ch < 8; ++ch) {
            y->writeAddress(0x08);
            y->writeData(uint8_t(ch));
          }
      full.clock(64);
      half.clock(64);
      ASSERT_EQ(half.peekStatus(), full.peekStatus()) << "sample " << i;
      ASSERT_EQ(half.irqLine(), full.irqLine()) << "sample " << i;
      if (full.peekStatus() & (Ym2151::STATUS_TIMER_A | Ym2151::STATUS_TIMER_B)) {
        ++flags_seen;
        for (Ym2151* y : {&full, &half}) {  // clear both flags, keep the control bits
          y->writeAddress(0x14);
          y->writeData(uint8_t(y->registerValue(0x14) | 0x30));
        }
      }
      loudest[0] = std::max(loudest[0], std::abs(int(full.samples()[0])));
      loudest[1] = std::max(loudest[1], std::abs(int(half.samples()[0])));
      full.clearSamples();
      half.clearSamples();
    }
    EXPECT_GT(flags_seen, 20);
    EXPECT_GT(loudest[0], 1000);
    EXPECT_GT(loudest[1], 1000);
  }
}

TEST_F(Ym2151Test, AtHalfRateNoiseHasNoPeriodAndASpreadSpectrum) {
  // The pairs' values are the shift register's bits a sample apart: still
  // without a period, and white up to the half rate's own half.
  chip.setRate(FmRate::HALF);
  noiseProbe(SlotSetup{});
  key(7, KEY_C2);
  const Samples noise = pairFirsts(run(8192));
  const size_t n = 4096;
  double energy = 0;
  for (size_t i = 0; i < n; ++i) energy += double(noise[i]) * noise[i];
  double worst = 0;
  for (size_t lag = 1; lag < 1500; ++lag) {
    double r = 0;
    for (size_t i = 0; i + lag < n; ++i) r += double(noise[i]) * noise[i + lag];
    worst = std::max(worst, r / energy);
  }
  EXPECT_LT(worst, 0.1);
  double band[8] = {}, total = 0;
  for (int k = 1; k <= 256; ++k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double a = 2 * M_PI * (8.0 * k - 4) * double(i) / double(n);
      re += noise[i] * std::cos(a);
      im += noise[i] * std::sin(a);
    }
    band[(k - 1) / 32] += re * re + im * im;
    total += re * re + im * im;
  }
  EXPECT_LT(*std::max_element(band, band + 8) / total, 0.25);
}

// The half rate pairs its samples by their count from the reset, not by
// where a run of them starts: clocked a sample at a time or a frame at a
// time it makes the same samples, and a chip loaded from a state runs on as
// the chip it was taken from.
TEST_F(Ym2151Test, AtHalfRateClockingAndStatesMakeTheSameSamples) {
  const RunCase cases[] = {
      {"slow attacks, a feedback voice, one side each",
       join({voice(0, 4, 0x4A, 12, 9, 6, 0), voice(3, 7, 0x2E, 20, 14, 3, 0), {{0x23, 0x40 | 7}}})},
      {"a fast triangle LFO on pitch and level, noise on channel 7",
       join({{{0x18, 0xF3}, {0x1B, 2}, {0x19, 0x80 | 100}, {0x19, 90}, {0x0F, 0x80 | 29}},
             voice(1, 0, 0x5A, 31, 5, 8, 0x73),
             voice(7, 7, 0x60, 25, 11, 9, 0x01)})},
      {"CSM keying from timer A",
       join({{{0x10, 0xE0}, {0x11, 0x01}, {0x14, 0x81}}, voice(5, 3, 0x3A, 30, 12, 10, 0)})},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ym2151 framed, stepped;
    for (Ym2151* y : {&framed, &stepped}) {
      y->setRate(FmRate::HALF);
      for (const auto& [reg, value] : c.writes) {
        y->writeAddress(reg);
        y->writeData(value);
      }
    }
    Samples a, b;
    for (int frame = 0; frame < 8; ++frame) {
      if (frame == 4)
        for (Ym2151* y : {&framed, &stepped})
          for (int ch = 0; ch < 8; ++ch) {
            y->writeAddress(0x08);
            y->writeData(uint8_t(ch));
          }
      if (frame == 2) {
        // stepped goes on as a chip loaded from its state, mid-sample
        stepped.clock(21);
        framed.clock(21);
        const std::vector<uint8_t> state = saveState(stepped);
        Ym2151 loaded;
        loaded.setRate(FmRate::HALF);
        StateIo load(StateIo::Mode::Load, const_cast<uint8_t*>(state.data()), uint32_t(state.size()));
        loaded.describe(load);
        ASSERT_TRUE(load.ok());
        stepped = loaded;
      }
      framed.clock(59659);
      a.insert(a.end(), framed.samples(), framed.samples() + framed.sampleCount());
      framed.clearSamples();
      for (int i = 0; i < 932; ++i) {
        stepped.clock(i == 931 ? 59659 - 931 * 64 : 64);
        b.insert(b.end(), stepped.samples(), stepped.samples() + stepped.sampleCount());
        stepped.clearSamples();
      }
    }
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(peak(a), 1000);
    size_t first = 0;
    while (first < a.size() && a[first] == b[first]) ++first;
    EXPECT_EQ(first, a.size()) << "first different sample";
    EXPECT_EQ(saveState(framed), saveState(stepped));
  }
}

// The rate is the player's, not the state's: a state saved at the full rate
// loads into a chip at the half rate and plays its notes there, the same
// pitch at the same level, only the wave's finest detail changed.
TEST_F(Ym2151Test, AStateSavedAtFullRateLoadsAndPlaysAtHalfRate) {
  channel(0, 7, 0x3A, 20);
  SlotSetup s;
  s.multiple = 2;
  s.decay1 = 3;
  slot(0, C2, s);
  key(0, KEY_C2);
  write(0x10, 0xF0);
  write(0x14, 0x05);
  run(3000);
  chip.clock(37);
  chip.clearSamples();
  const std::vector<uint8_t> state = saveState(chip);

  Ym2151 half;
  half.setRate(FmRate::HALF);
  StateIo load(StateIo::Mode::Load, const_cast<uint8_t*>(state.data()), uint32_t(state.size()));
  half.describe(load);
  ASSERT_TRUE(load.ok());
  EXPECT_EQ(half.rateChosen(), FmRate::HALF);
  EXPECT_EQ(half.peekStatus(), chip.peekStatus());
  const Samples full_tone = run(16384);
  std::swap(*owned, half);
  const Samples half_tone = run(16384);
  EXPECT_EQ(chip.peekStatus(), half.peekStatus());
  EXPECT_EQ(chip.irqLine(), half.irqLine());
  EXPECT_NEAR(measureHz(half_tone), measureHz(full_tone), measureHz(full_tone) * 0.0005);
  EXPECT_NEAR(peak(half_tone), peak(full_tone), peak(full_tone) * 0.02);
  // A pair's value is the wave at the pair's midpoint: within what the
  // wave moves in half a sample of the full rate's either side.
  double error = 0, power = 0;
  for (size_t i = 0; i < full_tone.size(); ++i) {
    error += double(half_tone[i] - full_tone[i]) * (half_tone[i] - full_tone[i]);
    power += double(full_tone[i]) * full_tone[i];
  }
  EXPECT_LT(std::sqrt(error / power), 0.1);
  EXPECT_GT(std::sqrt(error), 0.0) << "the half rate makes its own samples";
}

}  // namespace
