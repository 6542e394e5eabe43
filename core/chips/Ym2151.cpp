#include "Ym2151.h"

#include <algorithm>

#include "StateIo.h"

namespace {

// ---------------------------------------------------------------------------
// Values the chip's public descriptions leave open, each chosen here and
// nowhere else.
// ---------------------------------------------------------------------------

// The envelope steps once every third sample, with the rate steps and
// increments of the family's published envelope (shared with the OPN chips).
constexpr uint8_t ENVELOPE_SAMPLES_PER_STEP = 3;
// The key codes' unused note values (3, 7, 11, 15) sound as the note above.
// The note index of a key code's low four bits, in semitones above C#.
constexpr uint8_t NOTE_SEMITONE[16] = {0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12};
// The note index after detune 2 and the LFO is held inside the chip's range
// (C# of octave 0 to the top of octave 7) rather than wrapping.
constexpr int32_t NOTE_MAX = 8 * 768 - 1;
// Detune 2's offsets in 1/64 semitones, the nearest to the data sheet's
// x1, x1.41, x1.57 and x1.73.
constexpr int32_t DETUNE2_OFFSET[4] = {0, 384, 500, 608};
// Detune 1 and key scaling read the key code register, not the key code after
// detune 2 and vibrato.
// A detuned phase step wraps at 17 bits, as the OPN chips' does.
constexpr uint32_t PHASE_STEP_MASK = 0x1FFFF;
// The LFO: a 30-bit counter stepped by (16 + low nibble) << high nibble of
// the frequency register each sample; its top 8 bits are the wave's phase.
// This gives the data sheet's 52.9 Hz for 0xFF and halves per 16 steps.
constexpr uint32_t LFO_COUNTER_MASK = (1u << 30) - 1;
constexpr int LFO_PHASE_SHIFT = 22;
// The phase modulation sensitivities' depths at full modulation, in 1/256
// semitone (the data sheet's +-5, 10, 20, 50, 100, 400 and 700 cents); the
// offset is lfo_pm x depth / 512 in 1/64 semitones.
constexpr int32_t PMS_DEPTH[8] = {0, 13, 26, 51, 128, 256, 1024, 1792};
// The amplitude modulation sensitivities as 1 + the shift of the LFO's 0-254
// added to the attenuation (23.9, 47.8 and 95.6 dB at full depth); 0 is none.
constexpr uint8_t AMS_SHIFT[4] = {0, 1, 2, 3};
// The noise shift register: 17 bits, taps x^17 + x^14 + 1, started at 1; it
// shifts once every 32 - NFRQ samples. The LFO's noise wave takes its low 8
// bits each time the LFO's phase steps.
constexpr uint32_t NOISE_SEED = 1;
// The LFO's waves (updateLfoOutput): saw with the amplitude modulation
// falling and the phase modulation rising from 0; square high (full
// amplitude modulation, +127) in the first half; triangle falling then rising
// for amplitude, 0 > +127 > -127 > 0 for phase; noise the latched byte.
// The noise slot's output is its envelope's level (the sine's peak at that
// attenuation) with the shift register's bit as its sign.
// The phase steps are kept for octave 7 (see PHASE_STEP) and shifted right for
// lower octaves, so low notes lose precision as the chip's integer steps do.
// Timer flags are set by every overflow of a running timer, whatever the IRQ
// enable bits; those only gate the IRQ line. Timer B counts its 16-sample
// steps from the moment it is started.
// CSM's key-on lasts one sample; slots not keyed by register 0x08 then release.
// Writes while busy are taken, not lost.
// Within a sample every modulator feeds its carrier at once: no slot reads
// another's output of the sample before (the chip's pipeline is not modelled).
// The two outputs are summed over the channels and held to 16 bits, then each
// keeps the DAC's 10-bit mantissa (3-bit exponent) before the fold to mono.
constexpr int32_t OUTPUT_MAX = 32767;
constexpr int32_t OUTPUT_MIN = -32768;

// ---------------------------------------------------------------------------
// Tables, built by the compiler.
// ---------------------------------------------------------------------------

constexpr double PI = 3.14159265358979323846;
constexpr double LN2 = 0.69314718055994530942;

constexpr double constSin(double x) {  // x in [0, pi/2]
  double term = x, sum = x;
  for (int n = 1; n < 14; ++n) {
    term *= -x * x / double((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double constLog2(double x) {  // x > 0
  int exponent = 0;
  while (x >= 2.0) x /= 2.0, ++exponent;
  while (x < 1.0) x *= 2.0, --exponent;
  const double z = (x - 1.0) / (x + 1.0);
  double term = z, sum = 0.0;
  for (int n = 0; n < 40; ++n) {
    sum += term / double(2 * n + 1);
    term *= z * z;
  }
  return exponent + 2.0 * sum / LN2;
}

constexpr double constExp2(double x) {  // |x| <= 2
  const double y = x * LN2;
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 30; ++n) {
    term *= y / n;
    sum += term;
  }
  return sum;
}

constexpr uint32_t roundToInt(double x) { return uint32_t(x + 0.5); }

// The sine as its attenuation, over the whole wave: entry i is
// (-log2 |sin((i + 0.5) x 2 pi / 1024)| in 1/256 steps) << 1, plus 1 where the
// sine is negative. The chip keeps a quarter wave and mirrors it.
constexpr int SINE_LENGTH = 1024;
struct LogSineTable {
  uint16_t entry[SINE_LENGTH];
};
constexpr LogSineTable buildLogSine() {
  LogSineTable t{};
  uint16_t quarter[256] = {};
  for (int i = 0; i < 256; ++i)
    quarter[i] = uint16_t(roundToInt(-constLog2(constSin((i + 0.5) * PI / 512.0)) * 256.0));
  for (int i = 0; i < SINE_LENGTH; ++i) {
    const int q = (i & 0x100) ? (~i & 0xFF) : (i & 0xFF);
    t.entry[i] = uint16_t((quarter[q] << 1) | ((i >> 9) & 1));
  }
  return t;
}
constexpr LogSineTable LOG_SINE = buildLogSine();

constexpr int logSineMax() {
  int most = 0;
  for (uint16_t e : LOG_SINE.entry) most = e > most ? e : most;
  return most;
}

// Attenuation (1/256 octave steps) to level: the exponent table's
// 1024 x 2^((255 - k) / 256) for the fraction k, times 4, halved per octave.
// 13 octaves reach 0; anything beyond is silence. Entry 2a + s is the level
// of attenuation a, negated for s = 1, so a log-sine entry (attenuation x 2
// + sign) plus twice the envelope's attenuation indexes it directly. A
// slot's doubled attenuation is held at ATTENUATION2_SILENT at most, and the
// table runs on in zeros past it as far as a log-sine entry reaches, so a
// look-up needs no test for silence.
constexpr int EXP_RANGE = 13 * 256;
constexpr uint32_t ATTENUATION2_SILENT = 2 * EXP_RANGE;
constexpr int EXP_LENGTH = 2 * EXP_RANGE + logSineMax() + 2;  // + 2: the noise slot's sign
struct ExpTable {
  int16_t level[EXP_LENGTH];
};
constexpr ExpTable buildExp() {
  ExpTable t{};
  uint16_t fraction[256] = {};
  for (int k = 0; k < 256; ++k) fraction[k] = uint16_t(roundToInt(1024.0 * constExp2((255 - k) / 256.0)));
  for (int a = 0; a < EXP_RANGE; ++a) {
    const int16_t level = int16_t((fraction[a & 0xFF] << 2) >> (a >> 8));
    t.level[2 * a] = level;
    t.level[2 * a + 1] = int16_t(-level);
  }
  return t;
}

// The two look-ups of every slot's sample, side by side so that one address
// reaches both.
struct WaveTables {
  LogSineTable log_sine;
  ExpTable exp;
};
constexpr WaveTables WAVE = {LOG_SINE, buildExp()};

// Phase step per sample, at multiple 1, of octave 7 for each 1/64 semitone
// above C#: the data sheet's 440 Hz for key code 0x4A at 3.579545 MHz, as a
// fraction of 2^20 per sample. Lower octaves shift it right.
constexpr int NOTES_PER_OCTAVE = 768;
struct PhaseStepTable {
  uint32_t step[NOTES_PER_OCTAVE];
};
constexpr PhaseStepTable buildPhaseSteps() {
  PhaseStepTable t{};
  const double a7 = 440.0 * 8.0 * 1048576.0 * 64.0 / double(Ym2151::CLOCK_HZ);
  for (int i = 0; i < NOTES_PER_OCTAVE; ++i) t.step[i] = roundToInt(a7 * constExp2((i / 64.0 - 8.0) / 12.0));
  return t;
}
constexpr PhaseStepTable PHASE_STEP = buildPhaseSteps();

struct OctaveTable {
  uint8_t octave[96];
};
constexpr OctaveTable buildOctaves() {
  OctaveTable t{};
  for (int s = 0; s < 96; ++s) t.octave[s] = uint8_t(s / 12);
  return t;
}
constexpr OctaveTable OCTAVE_OF_SEMITONE = buildOctaves();

// Detune 1 in phase steps per sample by key code (the data sheet's table).
constexpr uint8_t DETUNE1[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,  6,  7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// Twice the frequency multiple: 0 stands for x0.5.
constexpr uint32_t MULTIPLE_X2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};

// The envelope: a rate r below 48 moves every 2^(11 - r/4) envelope steps,
// faster ones every step; the increments of eight successive moves follow
// r's low two bits (average 1, 1.25, 1.5, 1.75, halved below 48), doubling
// per four rates from 48 and staying at 8 from 60.
struct EnvelopeTable {
  uint8_t shift[64];
  uint8_t increment[64][8];
};
constexpr EnvelopeTable buildEnvelope() {
  EnvelopeTable t{};
  const uint8_t slow[4][8] = {
      {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}};
  const uint8_t fast[4][8] = {
      {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}};
  for (int r = 0; r < 64; ++r) {
    t.shift[r] = uint8_t(r < 48 ? 11 - r / 4 : 0);
    for (int i = 0; i < 8; ++i) {
      if (r < 48)
        t.increment[r][i] = slow[r & 3][i];
      else if (r < 60)
        t.increment[r][i] = uint8_t(fast[r & 3][i] << ((r - 48) / 4));
      else
        t.increment[r][i] = 8;
    }
  }
  return t;
}
constexpr EnvelopeTable ENVELOPE = buildEnvelope();

constexpr int32_t ATTENUATION_MAX = 1023;
constexpr int INSTANT_ATTACK_RATE = 62;

// Register numbers.
constexpr uint8_t REG_TEST = 0x01;
constexpr uint8_t REG_KEY = 0x08;
constexpr uint8_t REG_NOISE = 0x0F;
constexpr uint8_t REG_TIMER_A_HIGH = 0x10;
constexpr uint8_t REG_TIMER_A_LOW = 0x11;
constexpr uint8_t REG_TIMER_B = 0x12;
constexpr uint8_t REG_TIMER_CONTROL = 0x14;
constexpr uint8_t REG_LFO_FREQUENCY = 0x18;
constexpr uint8_t REG_MODULATION_DEPTH = 0x19;
constexpr uint8_t REG_WAVE = 0x1B;

constexpr uint8_t LFO_RESET = 0x02;  // in REG_TEST
constexpr uint8_t NOISE_ENABLE = 0x80;
constexpr uint8_t CSM = 0x80;  // in REG_TIMER_CONTROL
constexpr uint8_t RESET_FLAG_B = 0x20, RESET_FLAG_A = 0x10, RUN_B = 0x02, RUN_A = 0x01;

constexpr int NOISE_SLOT = 31;  // channel 7's C2

// One slot's output for its phase, phase modulation (in sine entries) and
// attenuation (in 1/128 octaves, i.e. twice the exponent table's steps, at
// most ATTENUATION2_SILENT): -8168..8168.
// The exponent table is passed from the slot's attenuation on (exp =
// WAVE.exp.level + attenuation2), so a look-up is one load.
inline int32_t slotOutput(uint32_t phase, int32_t modulation, const int16_t* exp) {
  return exp[WAVE.log_sine.entry[((phase >> 22) + uint32_t(modulation)) & (SINE_LENGTH - 1)]];
}

// The connection of a channel's slots after M1 (whose output is o_m1): what
// C1 and M2 add to the channel's output, and what modulates C2 (c2_in). One
// sample's work at either rate.
template <int CONNECTION>
[[gnu::always_inline]] inline int32_t connectSlots(int32_t o_m1, uint32_t phase_c1, uint32_t phase_m2,
                                                   const int16_t* a_c1, const int16_t* a_m2, int32_t& c2_in) {
  int32_t out = 0;
  if constexpr (CONNECTION == 0) {  // M1 > C1 > M2 > C2
    const int32_t o_c1 = slotOutput(phase_c1, o_m1 >> 1, a_c1);
    c2_in = slotOutput(phase_m2, o_c1 >> 1, a_m2) >> 1;
  } else if constexpr (CONNECTION == 1) {  // (M1 + C1) > M2 > C2
    const int32_t o_c1 = slotOutput(phase_c1, 0, a_c1);
    c2_in = slotOutput(phase_m2, (o_m1 + o_c1) >> 1, a_m2) >> 1;
  } else if constexpr (CONNECTION == 2) {  // (M1 + (C1 > M2)) > C2
    const int32_t o_c1 = slotOutput(phase_c1, 0, a_c1);
    c2_in = (o_m1 + slotOutput(phase_m2, o_c1 >> 1, a_m2)) >> 1;
  } else if constexpr (CONNECTION == 3) {  // ((M1 > C1) + M2) > C2
    const int32_t o_c1 = slotOutput(phase_c1, o_m1 >> 1, a_c1);
    c2_in = (o_c1 + slotOutput(phase_m2, 0, a_m2)) >> 1;
  } else if constexpr (CONNECTION == 4) {  // (M1 > C1) + (M2 > C2)
    out = slotOutput(phase_c1, o_m1 >> 1, a_c1);
    c2_in = slotOutput(phase_m2, 0, a_m2) >> 1;
  } else if constexpr (CONNECTION == 5) {  // M1 > each of C1, M2, C2
    c2_in = o_m1 >> 1;
    out = slotOutput(phase_c1, c2_in, a_c1) + slotOutput(phase_m2, c2_in, a_m2);
  } else if constexpr (CONNECTION == 6) {  // (M1 > C1) + M2 + C2
    out = slotOutput(phase_c1, o_m1 >> 1, a_c1) + slotOutput(phase_m2, 0, a_m2);
  } else {  // M1 + C1 + M2 + C2
    out = o_m1 + slotOutput(phase_c1, 0, a_c1) + slotOutput(phase_m2, 0, a_m2);
  }
  return out;
}

// The DAC keeps 10 bits of mantissa below its 3-bit exponent: a level of
// magnitude 512 << e (e = 0..5) and above loses its low e + 1 bits. Entry
// m >> 9 of the table is the mask for magnitude m.
struct DacTable {
  int32_t keep[64];
};
constexpr DacTable buildDac() {
  DacTable t{};
  for (int k = 0; k < 64; ++k) {
    int shift = 0;
    while (k >> shift) ++shift;  // 0 for 0, 1 for 1, 2 for 2-3, ... 6 for 32-63
    t.keep[k] = ~((1 << shift) - 1);
  }
  return t;
}
constexpr DacTable DAC = buildDac();

inline int32_t dacLevel(int32_t v) {
  if (v > OUTPUT_MAX) v = OUTPUT_MAX;
  if (v < OUTPUT_MIN) v = OUTPUT_MIN;
  const uint32_t magnitude = uint32_t(v ^ (v >> 31));  // 0..32767: ~v below 0
  return v & DAC.keep[magnitude >> 9];
}

// 2^40 / span of a take of m samples into c (span = (m << 16) / c), for the
// few-sample takes of a scanline.
constexpr int TAKE_TABLE_MADE = 8, TAKE_TABLE_COUNT = 4;
struct TakeReciprocalTable {
  int64_t of[TAKE_TABLE_MADE][TAKE_TABLE_COUNT];
};
constexpr TakeReciprocalTable buildTakeReciprocals() {
  TakeReciprocalTable t{};
  for (int m = 1; m <= TAKE_TABLE_MADE; ++m)
    for (int c = 1; c <= TAKE_TABLE_COUNT; ++c)
      t.of[m - 1][c - 1] = (int64_t(1) << 40) / int64_t((uint32_t(m) << 16) / uint32_t(c));
  return t;
}
constexpr TakeReciprocalTable TAKE_RECIPROCAL = buildTakeReciprocals();

}  // namespace

void Ym2151::reset() {
  for (uint8_t& r : regs) r = 0;
  address = 0;
  for (Slot& s : slots) {
    s = Slot{};
    s.attenuation = ATTENUATION_MAX;  // the level follows in decodeAll
    s.stage = RELEASE;
  }
  for (Channel& c : channels) c = Channel{};
  pmd = amd = 0;
  lfo_counter = 0;
  lfo_noise = 0;
  noise_shift = NOISE_SEED;
  noise_count = 0;
  timer_a = 1024;
  timer_b = 4096;
  timer_flags = 0;
  csm_keyed = false;
  envelope_counter = 0;
  envelope_divider = 0;
  envelope_moving = 0;
  for (uint32_t& due : envelope_due) due = 0;
  clock_phase = 0;
  busy_clocks = 0;
  last_sample = 0;
  clearSamples();
  decodeAll();
}

uint16_t Ym2151::timerAPeriod() const {
  return uint16_t(1024 - ((regs[REG_TIMER_A_HIGH] << 2) | (regs[REG_TIMER_A_LOW] & 3)));
}
uint32_t Ym2151::timerBPeriod() const { return 16u * (256 - regs[REG_TIMER_B]); }

void Ym2151::writeData(uint8_t value) {
  const uint8_t previous = regs[address];
  regs[address] = value;
  busy_clocks = BUSY_CLOCKS;
  switch (address) {
    case REG_TEST:
      if (value & LFO_RESET) lfo_counter = 0;
      break;
    case REG_KEY: keyOnOff(value); break;
    case REG_TIMER_CONTROL: writeTimerControl(value, previous); break;
    case REG_MODULATION_DEPTH:
      if (value & 0x80)
        pmd = value & 0x7F;
      else
        amd = value & 0x7F;
      break;
    default: decode(address); break;
  }
}

void Ym2151::writeTimerControl(uint8_t value, uint8_t previous) {
  // A run bit going on loads its timer; the reset bits clear the flags.
  if ((value & RUN_A) && !(previous & RUN_A)) timer_a = timerAPeriod();
  if ((value & RUN_B) && !(previous & RUN_B)) timer_b = uint16_t(timerBPeriod());
  if (value & RESET_FLAG_A) timer_flags &= uint8_t(~STATUS_TIMER_A);
  if (value & RESET_FLAG_B) timer_flags &= uint8_t(~STATUS_TIMER_B);
}

void Ym2151::keyOnOff(uint8_t value) {
  // Bits 3-6 key M1, C1, M2, C2; the slots are kept M1, M2, C1, C2.
  const int ch = value & 7;
  const int slot_of_bit[4] = {ch, ch + 16, ch + 8, ch + 24};
  for (int b = 0; b < 4; ++b) {
    const int slot = slot_of_bit[b];
    const uint8_t on = (value >> (3 + b)) & 1 ? KEY_REGISTER : 0;
    setKey(slot, uint8_t((slots[slot].key & ~KEY_REGISTER) | on));
  }
}

void Ym2151::setKey(int slot, uint8_t key) {
  Slot& s = slots[slot];
  const bool was = s.key != 0, now = key != 0;
  s.key = key;
  envelope_moving |= 1u << slot;
  if (now && !was) {
    s.phase = 0;
    s.stage = ATTACK;
    if (s.rate[ATTACK] >= INSTANT_ATTACK_RATE) {
      s.attenuation = 0;
      s.stage = DECAY1;
      refreshLevel(slot);
    }
    refreshAudible(slot & 7);
  } else if (was && !now) {
    // A slot keyed off in its attack can now only get quieter: its channel
    // may be dead from here on, and must be marked so at once, as a chip
    // loaded from a state of this moment marks it (refreshAudible is the
    // one rule for both), or the two would move their phases apart.
    const bool attacking = s.stage == ATTACK;
    s.stage = RELEASE;
    if (attacking) refreshAudible(slot & 7);
  }
  scheduleEnvelope(slot);
}

void Ym2151::scheduleEnvelope(int slot) {
  const uint32_t bit = 1u << slot;
  for (uint32_t& due : envelope_due) due &= ~bit;
  const Slot& s = slots[slot];
  const uint32_t r = s.rate[s.stage];
  if ((envelope_moving & bit) && r) envelope_due[ENVELOPE.shift[r]] |= bit;
}

void Ym2151::decode(uint8_t reg) {
  const uint8_t v = regs[reg];
  if (reg >= 0x40) {
    const int slot = reg & 0x1F;
    switch (reg & 0xE0) {
      case 0x40: updateSlotStep(slot); break;
      case 0x60:
        slots[slot].total_level = uint16_t((v & 0x7F) << 3);
        refreshLevel(slot);
        refreshAudible(slot & 7);
        break;
      case 0x80: updateSlotRates(slot); break;
      case 0xA0:
        slots[slot].am_on = (v & 0x80) ? ~0u : 0;
        updateSlotRates(slot);
        break;
      case 0xC0:
        updateSlotStep(slot);
        updateSlotRates(slot);
        break;
      case 0xE0: {
        // First decay level in 3 dB steps; 15 stands for 93 dB.
        const int level = v >> 4;
        slots[slot].decay_level = uint16_t((level == 15 ? 31 : level) << 5);
        updateSlotRates(slot);
        break;
      }
    }
    return;
  }
  if (reg >= 0x20) {
    const int ch = reg & 7;
    Channel& c = channels[ch];
    switch (reg & 0x38) {
      case 0x20: {
        const int fb = (v >> 3) & 7;
        c.connection = v & 7;
        c.feedback_shift = uint8_t(fb ? 10 - fb : 0);
        c.feedback_mask = fb ? -1 : 0;
        c.left_mask = (v & 0x40) ? -1 : 0;
        c.right_mask = (v & 0x80) ? -1 : 0;
        break;
      }
      case 0x28:
      case 0x30: updateChannelPitch(ch); break;
      case 0x38:
        c.pms = (v >> 4) & 7;
        c.am_shift = AMS_SHIFT[v & 3];
        c.pm_offset = c.pms ? (lfo_pm * PMS_DEPTH[c.pms]) >> 9 : 0;
        for (int k = 0; k < 4; ++k) updateSlotStep(ch + 8 * k);
        break;
    }
    return;
  }
  switch (reg) {
    case REG_NOISE: noise_period = uint8_t(32 - (v & 0x1F)); break;
    case REG_LFO_FREQUENCY: lfo_step = (16u + (v & 15)) << (v >> 4); break;
    default: break;
  }
}

void Ym2151::decodeAll() {
  // Everything kept beside the registers follows from them and the LFO;
  // the action registers (key on, timer control, LFO reset, the two
  // modulation depths of 0x19) are not replayed.
  decode(REG_NOISE);
  decode(REG_LFO_FREQUENCY);
  updateLfoOutput();  // the counter stays where it is
  for (int reg = 0x20; reg < 0x100; ++reg) decode(uint8_t(reg));
  envelope_moving = 0;
  for (int slot = 0; slot < SLOTS; ++slot)
    if (slots[slot].attenuation != ATTENUATION_MAX || slots[slot].stage < DECAY2)
      envelope_moving |= 1u << slot;
  for (int slot = 0; slot < SLOTS; ++slot) scheduleEnvelope(slot);
}

void Ym2151::updateChannelPitch(int ch) {
  Channel& c = channels[ch];
  const uint8_t kc = regs[0x28 + ch];
  const int octave = (kc >> 4) & 7;
  c.note = octave * NOTES_PER_OCTAVE + NOTE_SEMITONE[kc & 15] * 64 + (regs[0x30 + ch] >> 2);
  c.key_code = uint8_t((octave << 2) | ((kc & 15) >> 2));
  for (int k = 0; k < 4; ++k) {
    updateSlotStep(ch + 8 * k);
    updateSlotRates(ch + 8 * k);
  }
}

void Ym2151::updateSlotStep(int slot) {
  const int ch = slot & 7;
  const Channel& c = channels[ch];
  const uint8_t dt_mul = regs[0x40 + slot];
  int32_t note = c.note + DETUNE2_OFFSET[regs[0xC0 + slot] >> 6] + c.pm_offset;
  if (note < 0) note = 0;
  if (note > NOTE_MAX) note = NOTE_MAX;
  const int octave = OCTAVE_OF_SEMITONE.octave[note >> 6];
  uint32_t step = PHASE_STEP.step[note - octave * NOTES_PER_OCTAVE] >> (7 - octave);
  const int dt1 = (dt_mul >> 4) & 7;
  const uint32_t detune = DETUNE1[dt1 & 3][c.key_code];
  step = ((dt1 & 4) ? step - detune : step + detune) & PHASE_STEP_MASK;
  slots[slot].step = ((step * MULTIPLE_X2[dt_mul & 15]) >> 1) << 12;
}

void Ym2151::refreshLevel(int slot) {
  Slot& s = slots[slot];
  s.level = uint32_t(s.attenuation + s.total_level) << 3;
}

void Ym2151::refreshAudible(int ch) {
  const uint32_t loudest = std::min(std::min(slots[ch].level, slots[ch + 8].level),
                                    std::min(slots[ch + 16].level, slots[ch + 24].level));
  if (loudest < uint32_t(2 * EXP_RANGE)) {
    channels[ch].activity = AUDIBLE;
    return;
  }
  // A slot out of its attack only gets quieter until it is keyed on again,
  // and the key on restarts its phase: below the exponent table's reach
  // whatever its total level, its phase no longer matters.
  bool waking = false;
  for (int k = 0; k < 4; ++k) {
    const Slot& s = slots[ch + 8 * k];
    waking |= s.stage == ATTACK || s.attenuation * 8 < 2 * EXP_RANGE;
  }
  channels[ch].activity = waking ? SILENT : DEAD;
  if (!waking) channels[ch].feedback[0] = channels[ch].feedback[1] = 0;
}

void Ym2151::updateSlotRates(int slot) {
  // Each rate (attack, first and second decay 5 bits, release 4 bits as
  // 2 x RR + 1) doubles and adds the key code shifted by 3 - key scaling.
  Slot& s = slots[slot];
  const uint8_t scaled = uint8_t(channels[slot & 7].key_code >> (3 - (regs[0x80 + slot] >> 6)));
  const int raw[4] = {regs[0x80 + slot] & 0x1F, regs[0xA0 + slot] & 0x1F, regs[0xC0 + slot] & 0x1F,
                      (regs[0xE0 + slot] & 0x0F) * 2 + 1};
  for (int k = 0; k < 4; ++k) {
    const int r = raw[k] ? 2 * raw[k] + scaled : 0;
    s.rate[k] = uint8_t(r > 63 ? 63 : r);
  }
  scheduleEnvelope(slot);
}

void Ym2151::updateLfoOutput() {
  // The wave at the counter's present phase, then scaled by the depths.
  const uint32_t phase = lfo_counter >> LFO_PHASE_SHIFT;  // 0-255
  int32_t am = 0, pm = 0;
  switch (regs[REG_WAVE] & 3) {
    case 0:  // saw: amplitude falls, phase rises
      am = 255 - int32_t(phase);
      pm = int32_t(int8_t(uint8_t(phase)));
      break;
    case 1:  // square
      am = phase < 128 ? 255 : 0;
      pm = phase < 128 ? 127 : -128;
      break;
    case 2:  // triangle
      am = phase < 128 ? 255 - 2 * int32_t(phase) : 2 * int32_t(phase) - 256;
      pm = phase < 64    ? 2 * int32_t(phase)
           : phase < 192 ? 255 - 2 * int32_t(phase)
                         : 2 * int32_t(phase) - 512;
      break;
    default:  // noise
      am = lfo_noise;
      pm = int32_t(int8_t(lfo_noise));
      break;
  }
  lfo_am = (am * amd) >> 7;
  lfo_pm = (pm * pmd) >> 7;
}

void Ym2151::clock(uint32_t chipClocks) {
  busy_clocks = chipClocks >= busy_clocks ? 0 : uint8_t(busy_clocks - chipClocks);
  const uint32_t carried = (chipClocks & (CLOCKS_PER_SAMPLE - 1)) + clock_phase;
  uint32_t samples = chipClocks / CLOCKS_PER_SAMPLE + carried / CLOCKS_PER_SAMPLE;
  clock_phase = uint8_t(carried & (CLOCKS_PER_SAMPLE - 1));
  // The samples go in runs: within a run nothing a sample is made from
  // changes but the phases, feedback and noise, so each channel makes the
  // whole run in one loop of its own connection.
  while (samples) {
    startSample();
    // With every channel at rest a run makes no mix: it can be longer.
    bool resting = true;
    for (const Channel& c : channels) resting &= c.activity == DEAD;
    const uint32_t most = resting ? RESTING_RUN_MAX : RUN_MAX;
    const int count = runLength(int(std::min(samples, most)));
    renderRun(count);
    samples -= uint32_t(count);
  }
}

void Ym2151::envelopeTick() {
  const uint32_t counter = ++envelope_counter;
  // The slots whose rate moves them at this count: every 2^s steps for the
  // shifts s up to the count's trailing zeros.
  const int reach = counter ? std::min(__builtin_ctz(counter), ENVELOPE_SHIFTS - 1) : ENVELOPE_SHIFTS - 1;
  uint32_t due = 0;
  for (int shift = 0; shift <= reach; ++shift) due |= envelope_due[shift];
  uint32_t moved = 0;  // channels with a slot whose level changed
  for (; due; due &= due - 1) {
    const int slot = __builtin_ctz(due);
    Slot& s = slots[slot];
    const uint32_t r = s.rate[s.stage];
    const uint32_t shift = ENVELOPE.shift[r];
    const int32_t increment = ENVELOPE.increment[r][(counter >> shift) & 7];
    const uint8_t stage = s.stage;
    if (s.stage == ATTACK) {
      // The attack moves by a sixteenth of the way left, at least one step.
      if (r >= INSTANT_ATTACK_RATE)
        s.attenuation = 0;
      else
        s.attenuation += (~s.attenuation * increment) >> 4;
      if (s.attenuation <= 0) {
        s.attenuation = 0;
        s.stage = DECAY1;
      }
    } else {
      s.attenuation += increment;
      if (s.attenuation > ATTENUATION_MAX) s.attenuation = ATTENUATION_MAX;
      if (s.stage == DECAY1 && s.attenuation >= s.decay_level) s.stage = DECAY2;
      // At rest until its next key on: no step can change it.
      if (s.attenuation == ATTENUATION_MAX && s.stage >= DECAY2) envelope_moving &= ~(1u << slot);
    }
    if (s.stage != stage || !(envelope_moving & (1u << slot))) scheduleEnvelope(slot);
    s.level = uint32_t(s.attenuation + s.total_level) << 3;
    moved |= 1u << (slot & 7);
  }
  for (int ch = 0; moved; ++ch, moved >>= 1)
    if (moved & 1) refreshAudible(ch);
}

void Ym2151::applyPhaseModulation(int32_t pm_before) {
  if (lfo_pm == pm_before) return;
  for (int ch = 0; ch < CHANNELS; ++ch) {
    Channel& c = channels[ch];
    if (!c.pms) continue;
    const int32_t offset = (lfo_pm * PMS_DEPTH[c.pms]) >> 9;
    if (offset != c.pm_offset) {
      c.pm_offset = offset;
      for (int k = 0; k < 4; ++k) updateSlotStep(ch + 8 * k);
    }
  }
}

void Ym2151::startSample() {
  if (++envelope_divider == ENVELOPE_SAMPLES_PER_STEP) {
    envelope_divider = 0;
    envelopeTick();
  }
  // The LFO: held at its start while the reset bit is on. The noise wave
  // takes a new value each time the phase steps.
  const int32_t pm_before = lfo_pm;
  if (regs[REG_TEST] & LFO_RESET) {
    lfo_counter = 0;
  } else {
    const uint32_t before = lfo_counter >> LFO_PHASE_SHIFT;
    lfo_counter = (lfo_counter + lfo_step) & LFO_COUNTER_MASK;
    if ((lfo_counter >> LFO_PHASE_SHIFT) != before) lfo_noise = uint8_t(noise_shift);
  }
  updateLfoOutput();
  applyPhaseModulation(pm_before);
}

bool Ym2151::lfoHeard() const {
  for (const Channel& c : channels)
    if (c.activity != DEAD && ((pmd && c.pms) || (amd && c.am_shift))) return true;
  return false;
}

int Ym2151::runLength(int limit) const {
  // A run starts at a sample whose start has been worked (startSample) and
  // ends before the next sample whose start changes what a channel heard
  // makes: an envelope step that moves a slot, an LFO step the channels
  // follow, or a CSM key on or off.
  if (csm_keyed) return 1;
  uint32_t length = uint32_t(limit);
  const uint8_t control = regs[REG_TIMER_CONTROL];
  if ((control & (CSM | RUN_A)) == (CSM | RUN_A)) length = std::min<uint32_t>(length, timer_a);
  for (int shift = 0; shift < ENVELOPE_SHIFTS; ++shift) {
    if (!envelope_due[shift]) continue;
    // The next count with `shift` low zero bits; its step starts a sample
    // every third one from the next step's.
    const uint32_t steps = (((envelope_counter >> shift) + 1) << shift) - envelope_counter;
    if (steps <= length)
      length = std::min(
          length, ENVELOPE_SAMPLES_PER_STEP - envelope_divider + ENVELOPE_SAMPLES_PER_STEP * (steps - 1));
    break;
  }
  if (!(regs[REG_TEST] & LFO_RESET) && lfoHeard()) {
    const uint32_t boundary = ((lfo_counter >> LFO_PHASE_SHIFT) + 1) << LFO_PHASE_SHIFT;
    length = std::min(length, (boundary - lfo_counter + lfo_step - 1) / lfo_step);
  }
  return int(length);
}

void Ym2151::advanceNoise(uint32_t samples) {
  // The register shifts once every noise_period samples, the first when the
  // count reaches it.
  if (!samples) return;
  const uint32_t count = noise_count, period = noise_period;
  const uint32_t first = count + 1 >= period ? 1 : period - count;
  if (samples < first) {
    noise_count = uint8_t(count + samples);
    return;
  }
  const uint32_t after = samples - first;
  uint32_t shifts = 1 + after / period;
  noise_count = uint8_t(after % period);
  // Up to 14 shifts at once: the bits they feed in (bit 0 ^ bit 3 of each
  // step) are all made from bits already in the register.
  uint32_t value = noise_shift;
  while (shifts) {
    const uint32_t n = std::min<uint32_t>(shifts, 14);
    const uint32_t fed = (value ^ (value >> 3)) & ((1u << n) - 1);
    value = (value >> n) | (fed << (17 - n));
    shifts -= n;
  }
  noise_shift = value;
}

template <int CONNECTION, bool NOISE>
void Ym2151::renderChannel(int ch, int count, int32_t* mix, const uint32_t* attenuation) {
  Channel& c = channels[ch];
  Slot& m1 = slots[ch];
  Slot& m2 = slots[ch + 8];
  Slot& c1 = slots[ch + 16];
  Slot& c2 = slots[ch + 24];
  uint32_t phase_m1 = m1.phase, phase_m2 = m2.phase, phase_c1 = c1.phase, phase_c2 = c2.phase;
  const uint32_t step_m1 = m1.step, step_m2 = m2.step, step_c1 = c1.step, step_c2 = c2.step;
  const int16_t* const a_m1 = WAVE.exp.level + attenuation[0];
  const int16_t* const a_m2 = WAVE.exp.level + attenuation[1];
  const int16_t* const a_c1 = WAVE.exp.level + attenuation[2];
  const int16_t* const a_c2 = WAVE.exp.level + attenuation[3];
  int32_t feedback0 = c.feedback[0], feedback1 = c.feedback[1];
  const uint32_t feedback_shift = c.feedback_shift;
  const int32_t feedback_mask = c.feedback_mask;
  uint32_t noise = noise_shift, noise_at = noise_count;
  const uint32_t noise_every = noise_period;
  for (int32_t* const end = mix + count; mix != end; ++mix) {
    // M1 modulates itself with the sum of its last two outputs.
    const int32_t self = ((feedback0 + feedback1) >> feedback_shift) & feedback_mask;
    const int32_t o_m1 = slotOutput(phase_m1, self, a_m1);
    feedback1 = feedback0;
    feedback0 = o_m1;
    int32_t c2_in = 0;
    int32_t out = connectSlots<CONNECTION>(o_m1, phase_c1, phase_m2, a_c1, a_m2, c2_in);
    if constexpr (NOISE) {
      // The noise slot keeps its envelope and takes its sign from the shift
      // register, which moves on as advanceNoise moves it.
      out += a_c2[~noise & 1u];
      if (++noise_at >= noise_every) {
        noise_at = 0;
        noise = (noise >> 1) | (((noise ^ (noise >> 3)) & 1) << 16);
      }
    } else {
      out += slotOutput(phase_c2, c2_in, a_c2);
    }
    *mix += out;
    phase_m1 += step_m1;
    phase_m2 += step_m2;
    phase_c1 += step_c1;
    phase_c2 += step_c2;
  }
  m1.phase = phase_m1;
  m2.phase = phase_m2;
  c1.phase = phase_c1;
  c2.phase = phase_c2;
  c.feedback[0] = feedback0;
  c.feedback[1] = feedback1;
}

template <int CONNECTION, bool NOISE>
void Ym2151::renderPairs(int ch, int count, int32_t* mix, const uint32_t* attenuation, int pairs, int lead) {
  // renderChannel, a pair of samples at a time.
  Channel& c = channels[ch];
  Slot& m1 = slots[ch];
  Slot& m2 = slots[ch + 8];
  Slot& c1 = slots[ch + 16];
  Slot& c2 = slots[ch + 24];
  uint32_t phase_m1 = m1.phase, phase_m2 = m2.phase, phase_c1 = c1.phase, phase_c2 = c2.phase;
  // Each pair's waveform at its midpoint: from the first pair's start (past
  // the lead sample) and half a step on, two steps a pair. A step is a
  // multiple of 4096: its half is exact.
  const uint32_t from = uint32_t(lead);
  phase_m1 += from * m1.step + (m1.step >> 1);
  phase_m2 += from * m2.step + (m2.step >> 1);
  phase_c1 += from * c1.step + (c1.step >> 1);
  phase_c2 += from * c2.step + (c2.step >> 1);
  const uint32_t step_m1 = m1.step << 1, step_m2 = m2.step << 1, step_c1 = c1.step << 1,
                 step_c2 = c2.step << 1;
  const int16_t* const a_m1 = WAVE.exp.level + attenuation[0];
  const int16_t* const a_m2 = WAVE.exp.level + attenuation[1];
  const int16_t* const a_c1 = WAVE.exp.level + attenuation[2];
  const int16_t* const a_c2 = WAVE.exp.level + attenuation[3];
  int32_t feedback0 = c.feedback[0], feedback1 = c.feedback[1];
  const uint32_t feedback_shift = c.feedback_shift;
  const int32_t feedback_mask = c.feedback_mask;
  uint32_t noise = noise_shift, noise_at = noise_count;
  const uint32_t noise_every = noise_period;
  // The shift register moves on once a sample, as at the full rate.
  [[maybe_unused]] auto noiseStep = [&] {
    if (++noise_at >= noise_every) {
      noise_at = 0;
      noise = (noise >> 1) | (((noise ^ (noise >> 3)) & 1) << 16);
    }
  };
  if constexpr (NOISE)
    if (lead) noiseStep();
  for (int32_t* const end = mix + pairs; mix != end; ++mix) {
    // M1 modulates itself with the sum of its last two outputs.
    const int32_t self = ((feedback0 + feedback1) >> feedback_shift) & feedback_mask;
    const int32_t o_m1 = slotOutput(phase_m1, self, a_m1);
    feedback1 = feedback0;
    feedback0 = o_m1;
    int32_t c2_in = 0;
    int32_t out = connectSlots<CONNECTION>(o_m1, phase_c1, phase_m2, a_c1, a_m2, c2_in);
    if constexpr (NOISE) {
      // The noise slot keeps its envelope and takes its sign from the shift
      // register, which moves on as advanceNoise moves it.
      out += a_c2[~noise & 1u];
      noiseStep();
      noiseStep();
    } else {
      out += slotOutput(phase_c2, c2_in, a_c2);
    }
    *mix += out;
    phase_m1 += step_m1;
    phase_m2 += step_m2;
    phase_c1 += step_c1;
    phase_c2 += step_c2;
  }
  // The phases end the run's count steps on, as at the full rate.
  const uint32_t n = uint32_t(count);
  m1.phase += n * m1.step;
  m2.phase += n * m2.step;
  c1.phase += n * c1.step;
  c2.phase += n * c2.step;
  c.feedback[0] = feedback0;
  c.feedback[1] = feedback1;
}

void Ym2151::renderPairsOf(int kind, int ch, int count, int32_t* mix, const uint32_t* attenuation, int pairs,
                           int lead) {
  switch (kind) {
    case 0: renderPairs<0, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 1: renderPairs<1, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 2: renderPairs<2, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 3: renderPairs<3, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 4: renderPairs<4, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 5: renderPairs<5, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 6: renderPairs<6, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 7: renderPairs<7, false>(ch, count, mix, attenuation, pairs, lead); break;
    case 8: renderPairs<0, true>(ch, count, mix, attenuation, pairs, lead); break;
    case 9: renderPairs<1, true>(ch, count, mix, attenuation, pairs, lead); break;
    case 10: renderPairs<2, true>(ch, count, mix, attenuation, pairs, lead); break;
    case 11: renderPairs<3, true>(ch, count, mix, attenuation, pairs, lead); break;
    case 12: renderPairs<4, true>(ch, count, mix, attenuation, pairs, lead); break;
    case 13: renderPairs<5, true>(ch, count, mix, attenuation, pairs, lead); break;
    case 14: renderPairs<6, true>(ch, count, mix, attenuation, pairs, lead); break;
    default: renderPairs<7, true>(ch, count, mix, attenuation, pairs, lead); break;
  }
}

void Ym2151::foldHalf(int32_t (*mix)[RUN_MAX], uint32_t used, int count, int lead) {
  // Each pair's sample is made from the sums as at the full rate (the two
  // outputs through the DAC, folded to one) and stands for both of the
  // pair's samples; a lead sample repeats the pair's first, made last.
  const int room = SAMPLE_CAPACITY - sample_count;
  const int kept = count < room ? count : room;
  int16_t* const buffer = sample_buffer + sample_count;
  const int made = (count - lead + 1) >> 1;
  int32_t heard = 0;
  if (lead && kept > 0) {
    buffer[0] = last_sample;
    heard = last_sample;
  }
  const uint32_t sides = (1u << LEFT) | (1u << RIGHT);
  if (!(used & ((1u << BOTH) | sides))) {
    if (kept > lead) std::fill_n(buffer + lead, kept - lead, int16_t(0));
    if (made) last_sample = 0;
  } else {
    if (used & sides)
      for (int out : {BOTH, LEFT, RIGHT})
        if (!(used & (1u << out))) std::fill_n(mix[out], made, 0);
    int16_t sample = last_sample;
    for (int j = 0, at = lead; j < made; ++j, at += 2) {
      sample =
          (used & sides)
              ? int16_t((dacLevel(mix[BOTH][j] + mix[LEFT][j]) + dacLevel(mix[BOTH][j] + mix[RIGHT][j])) >> 1)
              : int16_t(dacLevel(mix[BOTH][j]));
      if (at < kept) buffer[at] = sample;
      if (at + 1 < kept) buffer[at + 1] = sample;
      heard |= sample;
    }
    last_sample = sample;
  }
  buffer_heard |= heard != 0;
  if (kept > 0) sample_count += kept;
}

void Ym2151::renderHalf(int count) {
  // renderRun's work with each channel's waveform made once a pair. The
  // samples go in pairs counted from the reset: the envelope's count of
  // samples (three a step) is odd at a pair's first, so a state knows them.
  // A run that starts at a pair's second sample repeats the sample before.
  const int lead = (envelope_counter + envelope_divider) & 1 ? 0 : 1;
  const int pairs = (count - lead + 1) >> 1;
  const uint32_t am_of_shift[4] = {0, uint32_t(lfo_am) << 3, uint32_t(lfo_am) << 4, uint32_t(lfo_am) << 5};
  const bool noise_on = regs[REG_NOISE] & NOISE_ENABLE;
  int32_t mix[4][RUN_MAX];
  uint32_t used = 0;
  for (int ch = 0; ch < CHANNELS; ++ch) {
    Channel& c = channels[ch];
    if (c.activity == DEAD) continue;
    if (c.activity == SILENT) {
      for (int k = 0; k < 4; ++k) slots[ch + 8 * k].phase += uint32_t(count) * slots[ch + 8 * k].step;
      c.feedback[0] = c.feedback[1] = 0;
      continue;
    }
    const uint32_t am = am_of_shift[c.am_shift];
    uint32_t attenuation[4];
    for (int k = 0; k < 4; ++k) {
      const Slot& s = slots[ch + 8 * k];
      attenuation[k] = std::min(s.level + (am & s.am_on), ATTENUATION2_SILENT);
    }
    const int out = c.left_mask ? (c.right_mask ? BOTH : LEFT) : (c.right_mask ? RIGHT : NEITHER);
    if (!(used & (1u << out))) {
      used |= 1u << out;
      std::fill_n(mix[out], pairs, 0);
    }
    renderPairsOf(c.connection | (ch == 7 && noise_on ? 8 : 0), ch, count, mix[out], attenuation, pairs,
                  lead);
  }
  foldHalf(mix, used, count, lead);
  advanceRun(count);
}

void Ym2151::renderRun(int count) {
  if (rate == FmRate::HALF) {
    renderHalf(count);
    return;
  }
  // The LFO's amplitude modulation for each AMS, in the exponent table's steps.
  const uint32_t am_of_shift[4] = {0, uint32_t(lfo_am) << 3, uint32_t(lfo_am) << 4, uint32_t(lfo_am) << 5};
  const bool noise_on = regs[REG_NOISE] & NOISE_ENABLE;
  // The channels' sums for the run: heard on both outputs, on the left or
  // right only, or on neither (made for its phases and feedback alone).
  int32_t mix[4][RUN_MAX];
  uint32_t used = 0;
  for (int ch = 0; ch < CHANNELS; ++ch) {
    Channel& c = channels[ch];
    if (c.activity == DEAD) continue;
    if (c.activity == SILENT) {
      // Every slot below the exponent table's reach gives 0 whatever its
      // phase (the LFO only lowers it further): the phases only move on.
      for (int k = 0; k < 4; ++k) slots[ch + 8 * k].phase += uint32_t(count) * slots[ch + 8 * k].step;
      c.feedback[0] = c.feedback[1] = 0;
      continue;
    }
    const uint32_t am = am_of_shift[c.am_shift];
    uint32_t attenuation[4];
    for (int k = 0; k < 4; ++k) {
      const Slot& s = slots[ch + 8 * k];
      attenuation[k] = std::min(s.level + (am & s.am_on), ATTENUATION2_SILENT);
    }
    const int out = c.left_mask ? (c.right_mask ? BOTH : LEFT) : (c.right_mask ? RIGHT : NEITHER);
    if (!(used & (1u << out))) {
      used |= 1u << out;
      std::fill_n(mix[out], count, 0);
    }
    int32_t* const into = mix[out];
    switch (c.connection | (ch == 7 && noise_on ? 8 : 0)) {
      case 0: renderChannel<0, false>(ch, count, into, attenuation); break;
      case 1: renderChannel<1, false>(ch, count, into, attenuation); break;
      case 2: renderChannel<2, false>(ch, count, into, attenuation); break;
      case 3: renderChannel<3, false>(ch, count, into, attenuation); break;
      case 4: renderChannel<4, false>(ch, count, into, attenuation); break;
      case 5: renderChannel<5, false>(ch, count, into, attenuation); break;
      case 6: renderChannel<6, false>(ch, count, into, attenuation); break;
      case 7: renderChannel<7, false>(ch, count, into, attenuation); break;
      case 8: renderChannel<0, true>(ch, count, into, attenuation); break;
      case 9: renderChannel<1, true>(ch, count, into, attenuation); break;
      case 10: renderChannel<2, true>(ch, count, into, attenuation); break;
      case 11: renderChannel<3, true>(ch, count, into, attenuation); break;
      case 12: renderChannel<4, true>(ch, count, into, attenuation); break;
      case 13: renderChannel<5, true>(ch, count, into, attenuation); break;
      case 14: renderChannel<6, true>(ch, count, into, attenuation); break;
      default: renderChannel<7, true>(ch, count, into, attenuation); break;
    }
  }

  // The samples: the two outputs through the DAC, folded to one. A sample
  // past the buffer's room is dropped, but the last one is kept for a take
  // with nothing made.
  const int room = SAMPLE_CAPACITY - sample_count;
  const int kept = count < room ? count : room;
  int16_t* const buffer = sample_buffer + sample_count;
  const uint32_t sides = (1u << LEFT) | (1u << RIGHT);
  if (!(used & ((1u << BOTH) | sides))) {
    std::fill_n(buffer, kept, int16_t(0));
    last_sample = 0;
  } else {
    int32_t heard = 0;
    if (!(used & sides)) {
      // One output the same as the other: the fold gives the DAC's level.
      const int32_t* const both = mix[BOTH];
      for (int i = 0; i < kept; ++i) {
        const int16_t sample = int16_t(dacLevel(both[i]));
        buffer[i] = sample;
        heard |= sample;
      }
      last_sample = int16_t(dacLevel(both[count - 1]));
    } else {
      for (int out : {BOTH, LEFT, RIGHT})
        if (!(used & (1u << out))) std::fill_n(mix[out], count, 0);
      auto sampleAt = [&](int i) {
        return int16_t((dacLevel(mix[BOTH][i] + mix[LEFT][i]) + dacLevel(mix[BOTH][i] + mix[RIGHT][i])) >> 1);
      };
      for (int i = 0; i < kept; ++i) {
        const int16_t sample = sampleAt(i);
        buffer[i] = sample;
        heard |= sample;
      }
      last_sample = sampleAt(count - 1);
    }
    buffer_heard |= heard != 0;
  }
  if (kept > 0) sample_count += kept;
  advanceRun(count);
}

void Ym2151::advanceRun(int count) {
  // The starts of the run's other samples, all at once: envelope steps that
  // move no slot, and the LFO (whose steps the channels heard do not
  // follow) with the noise wave's value taken at its last step.
  const uint32_t more = uint32_t(count - 1);
  const uint32_t steps = envelope_divider + more;
  envelope_counter += steps / ENVELOPE_SAMPLES_PER_STEP;
  envelope_divider = uint8_t(steps % ENVELOPE_SAMPLES_PER_STEP);
  if (more && !(regs[REG_TEST] & LFO_RESET)) {
    const uint32_t from = lfo_counter, to = from + more * lfo_step;
    if ((to >> LFO_PHASE_SHIFT) != (from >> LFO_PHASE_SHIFT)) {
      const uint32_t last_step = (to >> LFO_PHASE_SHIFT) << LFO_PHASE_SHIFT;
      const uint32_t at = (last_step - from + lfo_step - 1) / lfo_step;  // samples into the run
      advanceNoise(at);
      lfo_noise = uint8_t(noise_shift);
      advanceNoise(uint32_t(count) - at);
    } else {
      advanceNoise(uint32_t(count));
    }
    lfo_counter = to & LFO_COUNTER_MASK;
    const int32_t pm_before = lfo_pm;
    updateLfoOutput();
    applyPhaseModulation(pm_before);
  } else {
    advanceNoise(uint32_t(count));
  }

  // The ends of the run's samples: the CSM key-off (a run of one sample),
  // then the timers, whose flags only gate the IRQ line.
  if (csm_keyed) {
    csm_keyed = false;
    for (int slot = 0; slot < SLOTS; ++slot) setKey(slot, uint8_t(slots[slot].key & ~KEY_CSM));
  }
  const uint8_t control = regs[REG_TIMER_CONTROL];
  const uint32_t n = uint32_t(count);
  if (control & RUN_A) {
    if (n < timer_a) {
      timer_a = uint16_t(timer_a - n);
    } else {
      const uint32_t period = timerAPeriod();
      timer_a = uint16_t(period - (n - timer_a) % period);
      timer_flags |= STATUS_TIMER_A;
      if (control & CSM) {  // the run ends at the overflow
        csm_keyed = true;
        for (int slot = 0; slot < SLOTS; ++slot) setKey(slot, uint8_t(slots[slot].key | KEY_CSM));
      }
    }
  }
  if (control & RUN_B) {
    if (n < timer_b) {
      timer_b = uint16_t(timer_b - n);
    } else {
      const uint32_t period = timerBPeriod();
      timer_b = uint16_t(period - (n - timer_b) % period);
      timer_flags |= STATUS_TIMER_B;
    }
  }
}

void Ym2151::takeSamples(int16_t* out, int count, int made) {
  const int n = std::max(0, std::min(made, sample_count - sample_start));
  const int16_t* const from = sample_buffer + sample_start;
  // What is left once the span is taken.
  auto taken = [&] {
    sample_start += n;
    if (sample_start >= sample_count) clearSamples();
  };
  if (count <= 0) {
    taken();
    return;
  }
  if (n == 0) {
    const int16_t held = sample_start ? from[-1] : sample_before;
    for (int j = 0; j < count; ++j) out[j] = held;
    return;
  }
  if (!buffer_heard) {  // silence averages to silence
    std::fill_n(out, count, int16_t(0));
    taken();
    return;
  }
  // Output j spans the chip's samples [j x n / count, (j + 1) x n / count)
  // in 16.16 fixed point; each chip sample is weighed by its overlap. The
  // sum over a span is the difference of the running sum (the samples'
  // integral) at its two ends.
  // n is at most SAMPLE_CAPACITY: n << 16 fits in 32 bits.
  const uint32_t span = (uint32_t(n) << 16) / uint32_t(count);
  // A scanline's take (3 or 4 samples into 2) reads its reciprocal from a
  // table: a 64-bit division is a library call on a 32-bit processor.
  const int64_t reciprocal = n <= TAKE_TABLE_MADE && count <= TAKE_TABLE_COUNT
                                 ? TAKE_RECIPROCAL.of[n - 1][count - 1]
                                 : (int64_t(1) << 40) / span;  // 2^40 / span
  uint32_t end = 0;  // count x span <= n << 16: no end passes the last sample
  int index = 0;
  int32_t whole = 0;   // the sum of the samples before index (2048 x 32768 at most)
  int64_t before = 0;  // the running sum at the span's start
  for (int j = 0; j < count; ++j) {
    end += span;
    const int reached = int(end >> 16);
    while (index < reached) whole += from[index++];
    const int32_t part = int32_t(end & 0xFFFF);
    const int64_t at = int64_t(whole) * 65536 + (part ? from[index] * part : 0);
    out[j] = int16_t(((at - before) * reciprocal) >> 40);
    before = at;
  }
  taken();
}

void Ym2151::describe(StateIo& io) {
  io.bytes(regs, sizeof regs);
  io.u8(address);
  io.u8(pmd, 0x7F);
  io.u8(amd, 0x7F);
  for (Slot& s : slots) {
    uint32_t phase = s.phase >> 12;
    io.u32(phase, 0, 0xFFFFF);
    s.phase = phase << 12;
    io.i32(s.attenuation, 0, ATTENUATION_MAX);
    io.u8(s.stage, RELEASE);
    io.u8(s.key, KEY_REGISTER | KEY_CSM);
  }
  for (Channel& c : channels) {
    io.i32(c.feedback[0], -8192, 8192);
    io.i32(c.feedback[1], -8192, 8192);
  }
  io.u32(lfo_counter, 0, LFO_COUNTER_MASK);
  io.u8(lfo_noise);
  io.u32(noise_shift, 1, 0x1FFFF);
  io.u8(noise_count, 31);
  io.u16(timer_a, 1024);
  io.u16(timer_b, 4096);
  io.u8(timer_flags, STATUS_TIMER_A | STATUS_TIMER_B);
  io.flag(csm_keyed);
  io.u32(envelope_counter);
  io.u8(envelope_divider, ENVELOPE_SAMPLES_PER_STEP - 1);
  io.u8(clock_phase, CLOCKS_PER_SAMPLE - 1);
  io.u8(busy_clocks, BUSY_CLOCKS);
  int32_t last = last_sample;
  io.i32(last, OUTPUT_MIN, OUTPUT_MAX);
  io.require(timer_a >= 1 && timer_b >= 1);
  if (io.loading()) {
    last_sample = int16_t(last);
    clearSamples();
    decodeAll();
  }
}
