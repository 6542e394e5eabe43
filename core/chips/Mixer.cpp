#include "Mixer.h"

#include "Console.h"

namespace {

// One chip on the audio line: whether it sounds on this console now, how it
// adds its frame into the mix, and the span of what it can add.
struct Source {
  bool (*sounds)(const Console&);
  void (*add)(const Console&, int16_t* mix, uint32_t count);
  int32_t lowest;
  int32_t highest;
};

// The TIA's and the POKEY's levels rise by 4 for each volume step of a channel.
constexpr int32_t LEVEL_WEIGHT = Mixer::VOLUME_STEP / 4;

// A chip whose levels are bytes, REST while silent: its frame counts from its rest.
template <const SampleBuffer& (*LEVELS)(const Console&), int32_t REST>
void addLevels(const Console& console, int16_t* mix, uint32_t count) {
  const uint8_t* levels = LEVELS(console).data();
  for (uint32_t i = 0; i < count; ++i) mix[i] = int16_t(mix[i] + LEVEL_WEIGHT * (int32_t(levels[i]) - REST));
}

template <const SampleBuffer& (*LEVELS)(const Console&), int32_t REST, int32_t LOUDEST>
constexpr Source levelChip(bool (*sounds)(const Console&)) {
  return Source{sounds, addLevels<LEVELS, REST>, 0, (LOUDEST - REST) * LEVEL_WEIGHT};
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
constexpr Source COVOX_SOURCE = {covoxSounds, addLevels<covoxLevels, Covox::MIDDLE>,
                                 -Covox::MIDDLE* LEVEL_WEIGHT, (UINT8_MAX - Covox::MIDDLE) * LEVEL_WEIGHT};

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
  int16_t mix[SAMPLE_BUFFER_SIZE];
  const uint32_t count = mixFrame(mix);
  const int32_t lowest = range().lowest;
  const int shift = levelShift();
  // A chip below its rest or above its loudest would break its own bounds:
  // held at the ends rather than wrapped.
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t level = (int32_t(mix[i]) - lowest) >> shift;
    out[i] = uint8_t(level < 0 ? 0 : level > UINT8_MAX ? UINT8_MAX : level);
  }
  return count;
}
