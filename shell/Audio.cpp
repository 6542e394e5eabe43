#include "Audio.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "Cartridge.h"
#include "Platform.h"
#include "Pokey.h"
#include "Region.h"
#include "Settings.h"
#include "Tia.h"
#include "Ticks.h"

namespace {

constexpr int32_t RING_CAPACITY = 16384;  // a power of two: indices are masked
constexpr uint32_t RING_MASK = RING_CAPACITY - 1;
constexpr int32_t FRAME_OUTPUT_CAPACITY = 8192;  // one frame's output at up to about 490 kHz
constexpr int32_t MIX_CHUNK = 1024;              // the callback stages this many samples at a time
constexpr int32_t MIN_DEVICE_SAMPLES = 64;
constexpr int32_t MAX_DEVICE_SAMPLES = RING_CAPACITY / 8;
constexpr uint32_t PHASE_ONE = 1u << 16;  // resampler positions are 16.16 fixed point
constexpr int32_t FALLBACK_INPUT_RATE = 60 * SAMPLES_PER_FRAME;  // 31440 levels a second

// Dynamic rate control: the ratio is nudged by up to 0.5 %, the whole nudge
// when the smoothed fill is half the target away from it. That is far more
// than any two clocks disagree by, and far too little to hear.
constexpr int32_t RATE_CONTROL_MAX_PPM = 5000;
constexpr int32_t FILL_SMOOTHING_SHIFT = 5;  // the fill is averaged over about 32 frames

struct AudioState {
  int16_t ring[RING_CAPACITY];
  // Free-running counts of the samples written and played: their difference
  // is the fill, and the callback takes only what the producer has written.
  uint32_t written;
  uint32_t played;
  int16_t last_sample;       // repeated when the ring runs dry
  int32_t device_rate;       // samples a second the device plays
  int32_t source_rate;       // levels a second the console makes; 0 before any is set
  int32_t target_fill;       // two device buffers
  int32_t high_fill;         // beyond it the oldest samples are dropped
  uint32_t base_step;        // input levels per output sample, 16.16
  uint32_t step;             // base_step with the rate control's nudge
  uint32_t phase;            // position of the next output past the previous input
  int32_t previous;          // the previous input sample, left end of the interpolation
  int32_t average_fill_q8;   // smoothed fill, 24.8
  int32_t rate_ppm;
  uint32_t underruns;
  uint32_t dropped;
  int16_t frame_output[FRAME_OUTPUT_CAPACITY];
  int16_t mix_buffer[MIX_CHUNK];
  uint8_t levels[SAMPLE_BUFFER_SIZE];
};

AudioState audio;

int32_t clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Copies count samples into the ring at the write position (the caller holds the lock).
void ring_write(const int16_t* samples, int32_t count) {
  uint32_t start = audio.written & RING_MASK;
  int32_t first = clamp(RING_CAPACITY - int32_t(start), 0, count);
  std::memcpy(audio.ring + start, samples, size_t(first) * sizeof(int16_t));
  std::memcpy(audio.ring, samples + first, size_t(count - first) * sizeof(int16_t));
  audio.written += uint32_t(count);
}

// Takes count samples in order; past the written ones the last sample repeats.
void ring_take(int16_t* out, int32_t count) {
  int32_t available = int32_t(audio.written - audio.played);
  int32_t take = clamp(available, 0, count);
  uint32_t start = audio.played & RING_MASK;
  int32_t first = clamp(RING_CAPACITY - int32_t(start), 0, take);
  std::memcpy(out, audio.ring + start, size_t(first) * sizeof(int16_t));
  std::memcpy(out + first, audio.ring, size_t(take - first) * sizeof(int16_t));
  audio.played += uint32_t(take);
  if (take > 0) audio.last_sample = out[take - 1];
  for (int32_t i = take; i < count; ++i) out[i] = audio.last_sample;
  audio.underruns += uint32_t(count - take);
}

// Steers the fill towards its target by nudging the resampling ratio: a
// fuller ring consumes input faster and so writes fewer samples a frame.
void control_rate(int32_t fill) {
  audio.average_fill_q8 += ((fill << 8) - audio.average_fill_q8) >> FILL_SMOOTHING_SHIFT;
  int32_t error = (audio.average_fill_q8 >> 8) - audio.target_fill;
  int32_t ppm = int32_t(int64_t(error) * RATE_CONTROL_MAX_PPM * 2 / audio.target_fill);
  audio.rate_ppm = clamp(ppm, -RATE_CONTROL_MAX_PPM, RATE_CONTROL_MAX_PPM);
  audio.step = uint32_t(int64_t(audio.base_step) + int64_t(audio.base_step) * audio.rate_ppm / 1000000);
}

// Input levels per device sample, 16.16: the ratio the rate control nudges.
uint32_t step_for(int32_t source_rate, int32_t device_rate) {
  return uint32_t((uint64_t(source_rate) << 16) / uint64_t(device_rate));
}

int32_t running_system_rate() {
  int32_t rate = int32_t(Region::state.frames_per_second) * Region::state.tia_sample_count;
  return rate > 0 ? rate : FALLBACK_INPUT_RATE;
}

}  // namespace

void audio_init_ring(int32_t device_rate, int32_t device_samples) {
  if (device_rate <= 0) device_rate = AUDIO_DEVICE_RATE;
  device_samples = clamp(device_samples, MIN_DEVICE_SAMPLES, MAX_DEVICE_SAMPLES);
  const int32_t input_rate = audio.source_rate > 0 ? audio.source_rate : running_system_rate();

  SDL_LockAudio();
  std::memset(audio.ring, 0, sizeof audio.ring);
  audio.target_fill = 2 * device_samples;
  audio.high_fill = 4 * device_samples;
  // Start at the target with silence, so the first callbacks find a full ring.
  audio.written = uint32_t(audio.target_fill);
  audio.played = 0;
  audio.last_sample = 0;
  audio.device_rate = device_rate;
  audio.base_step = step_for(input_rate, device_rate);
  audio.step = audio.base_step;
  audio.phase = 0;
  audio.previous = 0;
  audio.average_fill_q8 = audio.target_fill << 8;
  audio.rate_ppm = 0;
  audio.underruns = 0;
  audio.dropped = 0;
  SDL_UnlockAudio();
}

bool audio_open() {
  audio_init_ring(AUDIO_DEVICE_RATE, AUDIO_DEVICE_SAMPLES);
  SDL_AudioSpec wanted{};
  wanted.freq = AUDIO_DEVICE_RATE;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 1;
  wanted.samples = AUDIO_DEVICE_SAMPLES;
  wanted.callback = audio_callback;
  wanted.userdata = nullptr;
  // No obtained format asked for: the library then converts to whatever the hardware
  // takes, and the callback always sees this format and rate.
  if (SDL_OpenAudio(&wanted, nullptr) < 0) {
    std::fprintf(stderr, "Couldn't open sound: %s\n", SDL_GetError());
    return false;
  }
  audio_init_ring(wanted.freq, wanted.samples);  // the buffer size the library settled on
  ticks_sleep_ms(1000);
  SDL_PauseAudio(0);
  return true;
}

void audio_store(const uint8_t* levels, int32_t count, int32_t scale) {
  if (audio.base_step == 0) audio_init_ring(AUDIO_DEVICE_RATE, AUDIO_DEVICE_SAMPLES);  // pushed before any open
  // Linear interpolation between successive levels at the device's rate.
  int32_t produced = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t next = levels[i] * scale;
    if (next > INT16_MAX) next = INT16_MAX;
    const int32_t rise = next - audio.previous;
    while (audio.phase < PHASE_ONE) {
      if (produced < FRAME_OUTPUT_CAPACITY)
        audio.frame_output[produced++] = int16_t(audio.previous + ((rise * int32_t(audio.phase >> 1)) >> 15));
      audio.phase += audio.step;
    }
    audio.phase -= PHASE_ONE;
    audio.previous = next;
  }

  SDL_LockAudio();
  const int16_t* output = audio.frame_output;
  if (produced > audio.high_fill) {
    audio.dropped += uint32_t(produced - audio.high_fill);
    output += produced - audio.high_fill;
    produced = audio.high_fill;
  }
  // No room: the oldest samples go, so the delay stays bounded when frames
  // come faster than the device plays them (no speed limit, paused device).
  int32_t excess = int32_t(audio.written - audio.played) + produced - audio.high_fill;
  if (excess > 0) {
    audio.played += uint32_t(excess);
    audio.dropped += uint32_t(excess);
  }
  ring_write(output, produced);
  const int32_t fill = int32_t(audio.written - audio.played);
  SDL_UnlockAudio();
  control_rate(fill);
}

void audio_store(const uint8_t* levels, int32_t count) { audio_store(levels, count, TIA_LEVEL_SCALE); }

void audio_push_frame() {
  int32_t count = clamp(Region::state.tia_sample_count, 0, SAMPLE_BUFFER_SIZE);
  if (Cartridge::info.pokey) {
    count = clamp(Region::state.pokey_sample_count, 0, count);
    for (int32_t i = 0; i < count; ++i) audio.levels[i] = audio_mix_levels(Tia::samples[i], Pokey::samples[i]);
    audio_store(audio.levels, count, MIXED_LEVEL_SCALE);
  } else {
    audio_store(Tia::samples.data(), count, TIA_LEVEL_SCALE);
  }
}

void audio_callback(void*, uint8_t* stream, int length) {
  if (!stream || length <= 0) return;
  std::memset(stream, 0, size_t(length));
  const bool enabled = settings.sound_on != 0;
  const int volume = int(volume_get() * SDL_MIX_MAXVOLUME / 100);
  // With sound off the ring is still drained, so sound comes back in step.
  for (int32_t wanted = length / 2; wanted > 0;) {
    const int32_t count = wanted < MIX_CHUNK ? wanted : MIX_CHUNK;
    ring_take(audio.mix_buffer, count);
    if (enabled) SDL_MixAudio(stream, reinterpret_cast<const uint8_t*>(audio.mix_buffer), uint32_t(count) * 2, volume);
    stream += count * 2;
    wanted -= count;
  }
}

void audio_pause() { SDL_PauseAudio(1); }

void audio_resume() {
  if (!settings.sound_on) return;
  // Frames pushed while the device stood still (sound was off at the last
  // menu close) would only add delay: keep the newest, up to the target.
  SDL_LockAudio();
  int32_t excess = int32_t(audio.written - audio.played) - audio.target_fill;
  if (excess > 0) audio.played += uint32_t(excess);
  SDL_UnlockAudio();
  SDL_PauseAudio(0);
}

// The linear resampler's ratio is the seam: a resampler of another kind takes
// its input rate here.
bool audio_set_source_rate(int32_t levels_per_second) {
  if (levels_per_second <= 0) return false;
  SDL_LockAudio();
  audio.source_rate = levels_per_second;
  if (audio.device_rate > 0) {
    audio.base_step = step_for(levels_per_second, audio.device_rate);
    audio.step = audio.base_step;
    audio.rate_ppm = 0;
  }
  SDL_UnlockAudio();
  return true;
}

AudioStats audio_stats() {
  SDL_LockAudio();
  const int32_t source_rate = audio.source_rate > 0 ? audio.source_rate : running_system_rate();
  AudioStats stats{int32_t(audio.written - audio.played), audio.target_fill, audio.rate_ppm, source_rate,
                   audio.underruns, audio.dropped};
  SDL_UnlockAudio();
  return stats;
}
