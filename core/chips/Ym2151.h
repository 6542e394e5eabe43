// Ym2151: the FM sound chip of the XM module and a few homebrew cartridges,
// written at 0x0460 (register number) and 0x0461 (data), read at either for
// its status. Eight channels of four slots (M1, C1, M2, C2), each slot a
// log-sine and exponent look-up with its own phase and four-stage envelope,
// joined by one of eight connections; an LFO for vibrato and tremolo, a noise
// generator on channel 7's C2, and two timers that can raise an interrupt or
// key every slot on (CSM).
//
// The chip is clocked at 3.579545 MHz and makes one sample per 64 clocks
// (55 930 Hz). Its two outputs are limited to 16 bits each, pass the YM3012
// DAC's 10-bit mantissa, and are folded to one: a sample is
// (left + right) / 2 in -32768..32767, 0 for silence. One carrier at full
// level on both outputs swings +-8168; a channel on one output only is heard
// at half its level.
//
// The chip keeps every value it needs inside the object: it holds no pointer
// to the machine, so a copy is a second, independent chip.
#pragma once
#include <cstdint>

class StateIo;

// The rate the chip's waveform is worked out at. Everything that counts time
// (phases, envelopes, LFO, noise, timers, CSM) steps at the chip's own
// 55 930 Hz either way, so pitch, envelope times, timer periods and IRQs do
// not change; at HALF each pair of samples takes one waveform, worked out at
// the pair's midpoint, for both. The console's stream (two samples a line,
// 31.4 kHz on NTSC) keeps only what lies below 15.7 kHz, and a pair's one
// value still carries the chip's tones to 14 kHz: it costs half the work.
enum class FmRate : uint8_t { FULL, HALF };

class Ym2151 {
 public:
  // The console's addresses of the two ports.
  static constexpr uint16_t ADDRESS_PORT = 0x0460;
  static constexpr uint16_t DATA_PORT = 0x0461;

  static constexpr uint32_t CLOCK_HZ = 3579545;
  static constexpr uint32_t CLOCKS_PER_SAMPLE = 64;
  // Chip clocks the status reads busy after a data write.
  static constexpr uint32_t BUSY_CLOCKS = 64;
  // Samples the buffer holds: a PAL frame makes 1119, an NTSC one 932; the
  // samples of a longer run without a take are dropped.
  static constexpr int SAMPLE_CAPACITY = 2048;

  static constexpr int CHANNELS = 8;
  static constexpr int SLOTS = 32;
  // Status bits.
  static constexpr uint8_t STATUS_BUSY = 0x80;
  static constexpr uint8_t STATUS_TIMER_B = 0x02;
  static constexpr uint8_t STATUS_TIMER_A = 0x01;

  Ym2151() { reset(); }

  // The state after the chip's reset pin: every register 0, every slot
  // silent, the timers stopped, the sample buffer empty.
  void reset();

  // The waveform's rate, FULL by default. It is the player's choice, not the
  // chip's: neither a reset nor a state changes it, and a state saved at
  // either rate loads and plays at the other.
  void setRate(FmRate chosen) { rate = chosen; }
  FmRate rateChosen() const { return rate; }

  void writeAddress(uint8_t value) { address = value; }
  void writeData(uint8_t value);
  // A read of either port. Reading changes nothing in the chip.
  uint8_t readStatus() const { return peekStatus(); }
  // The status as the next read would give it, for the debugger.
  uint8_t peekStatus() const { return uint8_t((busy_clocks ? STATUS_BUSY : 0) | timer_flags); }
  uint8_t latchedAddress() const { return address; }
  uint8_t registerValue(uint8_t reg) const { return regs[reg]; }

  // True while a timer's overflow flag is set and its IRQ enable bit is on.
  bool irqLine() const { return (timer_flags & (regs[0x14] >> 2) & 3) != 0; }

  // Runs the chip for chipClocks clocks, appending one sample per 64.
  void clock(uint32_t chipClocks);

  // The samples made since the last take.
  int sampleCount() const { return sample_count - sample_start; }
  const int16_t* samples() const { return sample_buffer + sample_start; }
  // Writes the samples made since the last take as count samples (an
  // average of the chip's samples over each output sample's span, so a
  // frame of 932 becomes 524 without folding back its upper tones), and
  // empties the buffer. With nothing made, repeats the last sample.
  void takeSamples(int16_t* out, int count) { takeSamples(out, count, sample_count - sample_start); }
  // The same for the oldest `made` samples not yet taken, as if they were
  // all the buffer held: a run of many lines made at once is taken line by
  // line as each line's own run would have been. The buffer empties once
  // every sample in it is taken.
  void takeSamples(int16_t* out, int count, int made);
  // The samples the next chipClocks clocks complete.
  uint32_t samplesIn(uint32_t chipClocks) const { return (clock_phase + chipClocks) / CLOCKS_PER_SAMPLE; }
  // Whether a timer's flag can reach the IRQ line: an enable bit is on.
  bool irqEnabled() const { return (regs[0x14] & 0x0C) != 0; }
  // Empties the buffer, as a take does, silence mark and all.
  void clearSamples() {
    sample_count = 0;
    sample_start = 0;
    sample_before = last_sample;
    buffer_heard = false;
  }

  // Every register, the slots' phases and envelopes, feedback, LFO, noise,
  // timers and the clock dividers. The sample buffer is not part of it: a
  // state is taken between frames, after the take; loading empties it.
  void describe(StateIo& io);

 private:
  enum EnvelopeStage : uint8_t { ATTACK, DECAY1, DECAY2, RELEASE };
  enum Activity : uint8_t {
    DEAD,     // every slot past its attack and too quiet to be heard: only a key on wakes it
    SILENT,   // no slot heard, but one may grow louder: the phases move on
    AUDIBLE,  // a slot loud enough to reach the output
  };
  static constexpr uint8_t KEY_REGISTER = 1;  // keyed by register 0x08
  static constexpr uint8_t KEY_CSM = 2;       // keyed by timer A in CSM mode

  struct Slot {
    uint32_t phase;  // the 20-bit phase in the top 20 bits, so it wraps by itself; the top 10 index the sine
    uint32_t step;   // phase added per sample, likewise << 12
    uint32_t level;  // (envelope + total level) x 8: twice the exponent table's attenuation, before the LFO
    uint32_t am_on;  // 0 or all ones: follows the LFO's amplitude modulation
    int32_t attenuation;   // envelope, 0 (loudest) to 1023 in 0.094 dB steps
    uint8_t stage;         // EnvelopeStage
    uint8_t key;           // KEY_REGISTER | KEY_CSM
    uint8_t rate[4];       // the stages' rates, 0-63, with key scaling
    uint16_t total_level;  // 0-1016, in envelope steps
    uint16_t decay_level;  // where the first decay ends, in envelope steps
  };

  struct Channel {
    int32_t feedback[2];            // M1's last two outputs
    int32_t note;                   // octave x 768 + semitone x 64 + fraction (from C#)
    int32_t pm_offset;              // the LFO's present offset of note
    int32_t feedback_mask;          // 0 without feedback, else all ones
    int32_t left_mask, right_mask;  // all ones for an output the channel is heard on
    uint8_t activity;               // Activity: what a sample must do for the channel
    uint8_t key_code;               // octave x 4 + note / 4: detune and key scaling
    uint8_t connection;
    uint8_t feedback_shift;  // 0: no feedback, else 10 - level
    uint8_t pms;
    uint8_t am_shift;  // 0: none, else 1 + the AMS shift
  };

  // The longest run of samples made in one piece: the mix of a run is held
  // on the stack, 4 words a sample.
  static constexpr int RUN_MAX = 256;
  // The longest with every channel at rest (LFO and noise reckoned in 32
  // bits: 1024 samples of the fastest LFO fit).
  static constexpr int RESTING_RUN_MAX = 1024;
  // Envelope rates move a slot every 2^0 to 2^11 envelope steps.
  static constexpr int ENVELOPE_SHIFTS = 12;

  void startSample();
  int runLength(int limit) const;
  void renderRun(int count);
  template <int CONNECTION, bool NOISE>
  void renderChannel(int ch, int count, int32_t* mix, const uint32_t* attenuation);
  // At HALF: a run of count samples, whose first `lead` (0 or 1) is the
  // second of a pair begun before it, the channel's waveform made for
  // `pairs` pairs into mix, one entry a pair.
  void renderHalf(int count);
  template <int CONNECTION, bool NOISE>
  void renderPairs(int ch, int count, int32_t* mix, const uint32_t* attenuation, int pairs, int lead);
  void renderPairsOf(int kind, int ch, int count, int32_t* mix, const uint32_t* attenuation, int pairs,
                     int lead);
  // The channels' sums of a run, by the outputs they are heard on (neither:
  // made for the phases and feedback alone).
  enum Output : uint8_t { BOTH, LEFT, RIGHT, NEITHER };
  // The run's samples from its channels' sums (mix[Output], `used` a bit
  // per sum made) at HALF.
  void foldHalf(int32_t (*mix)[RUN_MAX], uint32_t used, int count, int lead);
  // The starts of a run's samples after its first, the timers and CSM.
  void advanceRun(int count);
  bool lfoHeard() const;
  void applyPhaseModulation(int32_t pm_before);
  void advanceNoise(uint32_t samples);
  void envelopeTick();
  void scheduleEnvelope(int slot);
  void updateLfoOutput();  // lfo_am and lfo_pm for the counter's phase
  void updateChannelPitch(int ch);
  void updateSlotStep(int slot);
  void updateSlotRates(int slot);
  void refreshLevel(int slot);
  void refreshAudible(int ch);
  void decode(uint8_t reg);
  void decodeAll();
  void writeTimerControl(uint8_t value, uint8_t previous);
  void keyOnOff(uint8_t value);
  void setKey(int slot, uint8_t key);
  uint16_t timerAPeriod() const;  // in samples
  uint32_t timerBPeriod() const;  // in samples

  uint8_t regs[256];
  uint8_t address;
  Slot slots[SLOTS];  // in register order: M1 0-7, M2 8-15, C1 16-23, C2 24-31
  Channel channels[CHANNELS];

  uint8_t pmd, amd;      // register 0x19 holds one at a time
  uint32_t lfo_counter;  // 30 bits; the top 8 are the wave's phase
  uint32_t lfo_step;
  uint8_t lfo_noise;  // the noise wave's value, taken at each step of the phase
  int32_t lfo_am;     // 0-254: the amplitude modulation after AMD
  int32_t lfo_pm;     // -127..127: the phase modulation after PMD

  uint32_t noise_shift;  // 17-bit shift register, never 0
  uint8_t noise_count;   // samples since its last shift
  uint8_t noise_period;  // samples per shift

  uint16_t timer_a;  // samples to the next overflow
  uint16_t timer_b;
  uint8_t timer_flags;
  bool csm_keyed;  // timer A keyed every slot on at the last sample

  uint32_t envelope_moving;  // bit per slot whose envelope can still change
  // Bit per moving slot whose present rate is not 0, under its rate's shift:
  // a slot of envelope_due[s] moves when the counter's low s bits are 0.
  uint32_t envelope_due[ENVELOPE_SHIFTS];
  uint32_t envelope_counter;
  uint8_t envelope_divider;  // the envelope steps every third sample
  uint8_t clock_phase;       // chip clocks into the present sample
  uint8_t busy_clocks;
  int16_t last_sample;

  int16_t sample_buffer[SAMPLE_CAPACITY];
  int sample_count;
  int sample_start;       // the samples before it are taken
  int16_t sample_before;  // the last sample made before the buffer's first
  bool buffer_heard;      // false: every sample in the buffer is 0
  FmRate rate = FmRate::FULL;
};
