#include "Mixer.h"

#include <cstring>

#include "Console.h"

namespace {

// One chip on the audio line: whether it sounds on this console now, how it
// adds its frame into the mix, and the span of what it can add. A chip whose
// levels are bytes gives them as well (and the rest they count from), so
// that the 8-bit mix of one or two such chips is made in one pass.
struct Source {
  bool (*sounds)(const Console&);
  void (*add)(const Console&, int16_t* mix, uint32_t count);
  int32_t lowest;
  int32_t highest;
  const uint8_t* (*levels)(const Console&) = nullptr;
  int32_t rest = 0;
};

// The TIA's and the POKEY's levels rise by 4 for each volume step of a channel.
constexpr int32_t LEVEL_WEIGHT = Mixer::VOLUME_STEP / 4;
constexpr int WEIGHT_SHIFT = 2;
static_assert(LEVEL_WEIGHT == 1 << WEIGHT_SHIFT, "a level's weight is a shift");

// A chip whose levels are bytes, REST while silent: its frame counts from its rest.
template <const SampleBuffer& (*LEVELS)(const Console&), int32_t REST>
void addLevels(const Console& console, int16_t* mix, uint32_t count) {
  const uint8_t* levels = LEVELS(console).data();
  for (uint32_t i = 0; i < count; ++i) mix[i] = int16_t(mix[i] + LEVEL_WEIGHT * (int32_t(levels[i]) - REST));
}

template <const SampleBuffer& (*LEVELS)(const Console&)>
const uint8_t* levelBytes(const Console& console) {
  return LEVELS(console).data();
}

template <const SampleBuffer& (*LEVELS)(const Console&), int32_t REST, int32_t LOUDEST>
constexpr Source levelChip(bool (*sounds)(const Console&)) {
  return Source{sounds, addLevels<LEVELS, REST>, 0, (LOUDEST - REST) * LEVEL_WEIGHT, levelBytes<LEVELS>,
                REST};
}

// The TIA: both channels' volume x 4, 0 to 120.
constexpr int32_t TIA_LOUDEST = 2 * 4 * 15;
bool tiaSounds(const Console&) { return true; }
const SampleBuffer& tiaLevels(const Console& console) { return console.tia.samples; }

// A POKEY: 4 x the sum of its four channels' volumes + 8, 8 to 248.
constexpr int32_t POKEY_REST = 8;
constexpr int32_t POKEY_LOUDEST = 4 * 4 * 15 + POKEY_REST;
template <int CHIP>
bool pokeySounds(const Console& console) {
  return console.cartridge.info.pokey && CHIP < console.pokey.chipCount();
}
template <int CHIP>
const SampleBuffer& pokeyLevels(const Console& console) {
  return console.pokey.chip_samples[CHIP];
}

// The YM2151's folded output, -32768..32767 about its silence at 0. Its full
// swing is heard as a POKEY's whole span (four channels at full volume), so
// one carrier at full level (+-8168) swings as far as one POKEY channel at
// full volume: the mix is the sample x 15 / 1024. How loud the module's FM
// is beside the console's own chips is not described anywhere: this
// balance, which lets the music of a game written for both be heard over
// neither, is chosen.
constexpr int32_t YM_WEIGHT = 15;  // over 1024
constexpr int YM_SHIFT = 10;
bool ymSounds(const Console& console) { return (console.cartridge.info.audio & CART_AUDIO_YM2151) != 0; }
void addYm(const Console& console, int16_t* mix, uint32_t count) {
  const int16_t* samples = console.ym2151.samples;
  for (uint32_t i = 0; i < count; ++i)
    mix[i] = int16_t(mix[i] + ((int32_t(samples[i]) * YM_WEIGHT) >> YM_SHIFT));
}
constexpr Source YM_SOURCE = {ymSounds, addYm, (INT16_MIN * YM_WEIGHT) >> YM_SHIFT,
                              (INT16_MAX * YM_WEIGHT) >> YM_SHIFT};

// COVOX: the DAC's byte, 0x80 its middle, one level weight a step, so its
// 256 steps span about what a POKEY's whole range does.
bool covoxSounds(const Console& console) { return (console.cartridge.info.audio & CART_AUDIO_COVOX) != 0; }
const SampleBuffer& covoxLevels(const Console& console) { return console.covox.samples; }
constexpr Source COVOX_SOURCE = {covoxSounds,
                                 addLevels<covoxLevels, Covox::MIDDLE>,
                                 -Covox::MIDDLE* LEVEL_WEIGHT,
                                 (UINT8_MAX - Covox::MIDDLE) * LEVEL_WEIGHT,
                                 levelBytes<covoxLevels>,
                                 Covox::MIDDLE};

// Every chip the console's audio line can carry.
constexpr Source SOURCES[] = {
    levelChip<tiaLevels, 0, TIA_LOUDEST>(tiaSounds),
    levelChip<pokeyLevels<0>, POKEY_REST, POKEY_LOUDEST>(pokeySounds<0>),
    levelChip<pokeyLevels<1>, POKEY_REST, POKEY_LOUDEST>(pokeySounds<1>),
    YM_SOURCE,
    COVOX_SOURCE,
};

constexpr Mixer::Range everyChip() {
  Mixer::Range range;
  for (const Source& source : SOURCES) {
    range.lowest += source.lowest;
    range.highest += source.highest;
  }
  return range;
}
// Every chip at its loudest at once still fits: the mix never wraps.
static_assert(everyChip().highest <= INT16_MAX && everyChip().lowest >= INT16_MIN, "the mix fits 16 bits");

// Every chip makes as many samples a frame as the TIA: two a line.
uint32_t frameSamples(const Console& console) {
  const int32_t count = console.region.state.tia_sample_count;
  return count < 0 ? 0 : count > SAMPLE_BUFFER_SIZE ? uint32_t(SAMPLE_BUFFER_SIZE) : uint32_t(count);
}

inline uint8_t heldLevel(int32_t level) {
  return uint8_t(level < 0 ? 0 : level > UINT8_MAX ? UINT8_MAX : level);
}

// The 8-bit mix of a single byte-level chip whose levels go in unchanged but
// for a shift left by `up` (the TIA alone: its 0 to 120 doubled). Four levels
// at a time while none of them is high enough to be held at 255: the shift
// then moves no bit out of its byte.
void raiseLevels(const uint8_t* levels, uint8_t* out, uint32_t count, int up) {
  const uint32_t tooHigh = (0xFFu << (8 - up) & 0xFFu) * 0x01010101u;
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t four;
    std::memcpy(&four, levels + i, 4);
    if (four & tooHigh) {
      for (uint32_t k = i; k < i + 4; ++k) out[k] = heldLevel(int32_t(levels[k]) << up);
      continue;
    }
    four <<= up;
    std::memcpy(out + i, &four, 4);
  }
  for (; i < count; ++i) out[i] = heldLevel(int32_t(levels[i]) << up);
}

}  // namespace

Mixer::Range Mixer::range() const {
  Range range;
  for (const Source& source : SOURCES) {
    if (!source.sounds(console)) continue;
    range.lowest += source.lowest;
    range.highest += source.highest;
  }
  return range;
}

uint32_t Mixer::mixFrame(int16_t* out) const {
  const uint32_t count = frameSamples(console);
  for (uint32_t i = 0; i < count; ++i) out[i] = 0;
  for (const Source& source : SOURCES)
    if (source.sounds(console)) source.add(console, out, count);
  return count;
}

int Mixer::levelShift() const {
  const Range span = range();
  int shift = 0;
  while (((span.highest - span.lowest) >> shift) > UINT8_MAX) ++shift;
  return shift;
}

int32_t Mixer::loudestLevel() const {
  const Range span = range();
  return (span.highest - span.lowest) >> levelShift();
}

uint32_t Mixer::mixFrameLevels(uint8_t* out) const {
  const int shift = levelShift();
  const int32_t lowest = range().lowest;
  // One or two chips of byte levels (the TIA, with a POKEY or not: nearly
  // every cartridge) go straight to the 8-bit levels; any other mix is made
  // in 16 bits first. Both give the same levels.
  const uint8_t* bytes[2];
  int32_t rests = 0;
  int chips = 0;
  for (const Source& source : SOURCES) {
    if (!source.sounds(console)) continue;
    if (!source.levels || chips == 2) {
      chips = -1;
      break;
    }
    bytes[chips++] = source.levels(console);
    rests += source.rest;
  }
  // The mix is LEVEL_WEIGHT x (the levels' sum - their rests); the 8-bit
  // level counts it from `lowest`.
  const int32_t bias = LEVEL_WEIGHT * rests + lowest;
  if (chips == 1 && bias == 0 && shift <= WEIGHT_SHIFT) {
    const uint32_t count = frameSamples(console);
    raiseLevels(bytes[0], out, count, WEIGHT_SHIFT - shift);
    return count;
  }
  if ((chips == 1 || chips == 2) && shift >= WEIGHT_SHIFT && bias % LEVEL_WEIGHT == 0) {
    // (weight x sum - bias) >> shift, with the weight taken out of both.
    const uint32_t count = frameSamples(console);
    const int32_t offset = bias / LEVEL_WEIGHT;
    const int down = shift - WEIGHT_SHIFT;
    const uint8_t* first = bytes[0];
    const uint8_t* second = chips == 2 ? bytes[1] : nullptr;
    // Levels past either end, which only a chip beyond its own bounds makes,
    // show in `outside`'s high bits; the frame is then made again, held.
    uint32_t outside = 0;
    if (second) {
      for (uint32_t i = 0; i < count; ++i) {
        const int32_t level = (int32_t(first[i]) + int32_t(second[i]) - offset) >> down;
        outside |= uint32_t(level);
        out[i] = uint8_t(level);
      }
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        const int32_t level = (int32_t(first[i]) - offset) >> down;
        outside |= uint32_t(level);
        out[i] = uint8_t(level);
      }
    }
    if (outside > UINT8_MAX) {
      for (uint32_t i = 0; i < count; ++i)
        out[i] = heldLevel((int32_t(first[i]) + (second ? int32_t(second[i]) : 0) - offset) >> down);
    }
    return count;
  }
  int16_t mix[SAMPLE_BUFFER_SIZE];
  const uint32_t count = mixFrame(mix);
  // A chip below its rest or above its loudest would break its own bounds:
  // held at the ends rather than wrapped.
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t level = (int32_t(mix[i]) - lowest) >> shift;
    out[i] = uint8_t(level < 0 ? 0 : level > UINT8_MAX ? UINT8_MAX : level);
  }
  return count;
}
