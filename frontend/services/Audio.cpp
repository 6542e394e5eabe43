#include "Audio.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "AudioResampler.h"
#include "Platform.h"
#include "Session.h"
#include "Settings.h"
#include "Ticks.h"

namespace {

constexpr int32_t RING_CAPACITY = 16384;  // a power of two: indices are masked
constexpr uint32_t RING_MASK = RING_CAPACITY - 1;
constexpr int32_t FRAME_OUTPUT_CAPACITY = 8192;  // one frame's output at up to about 490 kHz
constexpr int32_t MIX_CHUNK = 1024;              // the callback stages this many samples at a time
constexpr int32_t MIN_DEVICE_SAMPLES = 64;
constexpr int32_t MAX_DEVICE_SAMPLES = RING_CAPACITY / 8;
constexpr int32_t FALLBACK_SOURCE_RATE = 60 * SAMPLES_PER_FRAME;  // 31440 levels a second

// Dynamic rate control: the ratio is nudged by up to 0.5 %, the whole nudge
// when the smoothed fill is some half the target away from its set point. That is far more
// than any two clocks disagree by, and far too little to hear.
constexpr int32_t RATE_CONTROL_MAX_PPM = 5000;
// Near the set point the nudge is gentler, a ppm a sample: the smoothed fill
// still wavers by a few dozen samples as frames and callbacks interleave, and
// at the full gain that moved the ratio by more than the resampler's
// deadband every few seconds, each move a small bend in every tone's pitch.
// Clocks a few hundred ppm apart settle within the gentle span.
constexpr int32_t GENTLE_SPAN = 256;  // samples either side of the set point
// audio_pause waits for the fade out in steps of this long, at most this
// often: a device buffer and the fade take 29 ms at 44100 Hz.
constexpr uint32_t FADE_WAIT_MS = 5;
constexpr int32_t FADE_WAIT_STEPS = 20;
constexpr int32_t FILL_SMOOTHING_SHIFT = 7;  // the fill is averaged over about 128 frames
// After a start the fill the frames and the callbacks settle at is measured
// over this many frames and becomes the level the control holds. Where it
// settles depends on how the first frames and callbacks interleave (the
// frames after a resume come in a burst): steered to the nominal target
// instead, the control would hold the ratio off by a few thousand ppm for
// many seconds after every start, a pitch error of several cents.
constexpr int32_t ANCHOR_FRAMES = 64;

struct AudioState {
  int16_t ring[RING_CAPACITY];
  // Free-running counts of the samples written and played: their difference
  // is the fill, and the callback takes only what the producer has written.
  uint32_t written;
  uint32_t played;
  int16_t last_sample;  // repeated when the ring runs dry
  int32_t fade_in;      // samples still to ramp up after a resume
  int32_t fade_out;     // samples still to ramp down before a pause
  int32_t queue_ramp;   // samples still to ramp up as they are queued, after a mute
  bool faded_out;       // the fade out is over: silence until a resume
  // What the callback plays at, handed over under the sound lock: the sound
  // thread reads nothing of the settings or the platform itself.
  bool sound_on = true;
  int32_t volume = VOLUME_START;  // 0 to 100
  int32_t target_fill;            // two device buffers
  int32_t set_point;              // the fill the rate control holds, near the target
  int32_t anchor_frames;          // frames still to measure before the set point is known
  int32_t anchor_sum;             // their fills added up
  uint32_t dropped_at_start;      // the dropped count when the stream last started
  int32_t high_fill;              // beyond it the oldest samples are dropped
  int32_t highest_set_point;      // two device buffers below it: the fill swings by up to that much
  int32_t source_rate;            // the chips' levels a second; 0 until the ring is set up
  int32_t device_rate;
  ResamplerEngine engine;
  int32_t average_fill_q8;  // smoothed fill, 24.8
  int32_t rate_ppm;
  uint32_t underruns;
  uint32_t dropped;
  int16_t frame_output[FRAME_OUTPUT_CAPACITY];
  int16_t mix_buffer[MIX_CHUNK];
  uint8_t levels[SAMPLE_BUFFER_SIZE];
};

AudioState audio;

int32_t clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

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

// The first frames after a start: their mean fill becomes the set point.
void measure_set_point(int32_t fill) {
  audio.anchor_sum += fill;
  if (--audio.anchor_frames > 0) return;
  audio.set_point = clamp(audio.anchor_sum / ANCHOR_FRAMES, audio.target_fill / 2, audio.highest_set_point);
  audio.average_fill_q8 = audio.set_point << 8;
}

// Steers the fill towards its set point by nudging the resampling ratio: a
// fuller ring consumes input faster and so writes fewer samples a frame.
void control_rate(int32_t fill) {
  if (audio.anchor_frames > 0) {
    measure_set_point(fill);
    return;
  }
  audio.average_fill_q8 += ((fill << 8) - audio.average_fill_q8) >> FILL_SMOOTHING_SHIFT;
  const int32_t error = (audio.average_fill_q8 >> 8) - audio.set_point;
  const int32_t gentle = clamp(error, -GENTLE_SPAN, GENTLE_SPAN);
  const int32_t ppm =
      gentle + int32_t(int64_t(error - gentle) * RATE_CONTROL_MAX_PPM * 2 / audio.target_fill);
  audio.rate_ppm = clamp(ppm, -RATE_CONTROL_MAX_PPM, RATE_CONTROL_MAX_PPM);
  resampler_set_ratio_nudge(audio.rate_ppm);
}

// The resampler from the source's rate to the device's, in the chosen engine,
// the rate control's nudge carried over. A pair the engine cannot take is
// reported and leaves the previous set-up playing.
bool set_up_resampler(int32_t source_rate, ResamplerEngine engine) {
  if (!resampler_init(source_rate, audio.device_rate, engine)) {
    std::fprintf(stderr, "korvaxeon: can't resample sound from %d Hz to %d Hz\n", int(source_rate),
                 int(audio.device_rate));
    return false;
  }
  audio.source_rate = source_rate;
  audio.engine = engine;
  resampler_set_ratio_nudge(audio.rate_ppm);
  return true;
}

// The stream starts anew (a new ring, the device resumed): the set point is
// measured again. The nudge in force matches the two clocks and is kept,
// unless samples were dropped since the last start: then the device stood
// still, and the nudge was steering a ring that no one played.
void start_anchoring() {
  if (audio.dropped != audio.dropped_at_start) {
    audio.rate_ppm = 0;
    resampler_set_ratio_nudge(0);
  }
  audio.dropped_at_start = audio.dropped;
  audio.set_point = audio.target_fill;
  audio.anchor_frames = ANCHOR_FRAMES;
  audio.anchor_sum = 0;
}

int32_t machine_source_rate() {
  const int32_t rate = int32_t(session().console().audioSampleRate());
  return rate > 0 ? rate : FALLBACK_SOURCE_RATE;
}

// The samples at the volume, as SDL_MixAudio would mix them into silence
// (each times volume / SDL_MIX_MAXVOLUME, towards zero), at a product a
// sample instead of the mixer's general loop, which cost the handheld some
// 12 000 instructions a frame. A volume of at most the full one never needs
// the mixer's clipping.
void apply_volume(int16_t* samples, int32_t count, int32_t volume) {
  if (volume >= SDL_MIX_MAXVOLUME) return;
  for (int32_t i = 0; i < count; ++i) samples[i] = int16_t(samples[i] * volume / SDL_MIX_MAXVOLUME);
}

// How many of a frame's samples to leave out to bring a set point above the
// target down: only from silence, a frame of zeros after a zero, so that
// nothing anyone hears changes. Steering the delay down with the ratio
// instead would bend the pitch for a minute or more.
int32_t silence_to_skip(const int16_t* samples, int32_t count) {
  const int32_t excess = audio.set_point - audio.target_fill;
  if (excess <= 0 || audio.anchor_frames > 0 || count <= 0) return 0;
  if (audio.ring[(audio.written - 1) & RING_MASK] != 0) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (samples[i] != 0) return 0;
  return clamp(excess, 0, count);
}

// The ramps that start and end the sound around a pause, so that it neither
// stops nor starts in the middle of a wave (a click): each sample scaled by
// its place in a linear ramp of AUDIO_FADE_SAMPLES.
void apply_fades(int16_t* samples, int32_t count) {
  if (!audio.faded_out && audio.fade_out == 0 && audio.fade_in == 0) return;  // nearly always
  for (int32_t i = 0; i < count; ++i) {
    if (audio.faded_out) {
      samples[i] = 0;
    } else if (audio.fade_out > 0) {
      samples[i] = int16_t(samples[i] * --audio.fade_out / AUDIO_FADE_SAMPLES);
      audio.faded_out = audio.fade_out == 0;
    } else if (audio.fade_in > 0) {
      samples[i] = int16_t(samples[i] * (AUDIO_FADE_SAMPLES - audio.fade_in--) / AUDIO_FADE_SAMPLES);
    }
  }
}

// The first samples queued after a mute, just written, rise from silence.
void ramp_queued(int32_t count) {
  const uint32_t first = audio.written - uint32_t(count);
  for (int32_t i = 0; i < count && audio.queue_ramp > 0; ++i) {
    int16_t& sample = audio.ring[(first + uint32_t(i)) & RING_MASK];
    sample = int16_t(sample * (AUDIO_FADE_SAMPLES - audio.queue_ramp--) / AUDIO_FADE_SAMPLES);
  }
}

bool fade_out_done() {
  SDL_LockAudio();
  const bool done = audio.faded_out;
  SDL_UnlockAudio();
  return done;
}

void ensure_ring() {
  if (audio.source_rate == 0)
    audio_init_ring(AUDIO_DEVICE_RATE, AUDIO_DEVICE_SAMPLES);  // pushed before any open
}

}  // namespace

void audio_init_ring(int32_t device_rate, int32_t device_samples) {
  if (device_rate <= 0) device_rate = AUDIO_DEVICE_RATE;
  device_samples = clamp(device_samples, MIN_DEVICE_SAMPLES, MAX_DEVICE_SAMPLES);

  SDL_LockAudio();
  std::memset(audio.ring, 0, sizeof audio.ring);
  audio.target_fill = 2 * device_samples;
  // Room for the bursts of frames that follow a start (two frames at once
  // while the device waits out a buffer) above the highest set point.
  audio.high_fill = 6 * device_samples;
  audio.highest_set_point = 4 * device_samples;
  // Start at the target with silence, so the first callbacks find a full ring.
  audio.written = uint32_t(audio.target_fill);
  audio.played = 0;
  audio.last_sample = 0;
  audio.fade_in = 0;
  audio.fade_out = 0;
  audio.faded_out = false;
  audio.queue_ramp = 0;
  audio.average_fill_q8 = audio.target_fill << 8;
  audio.rate_ppm = 0;
  audio.underruns = 0;
  audio.dropped = 0;
  audio.dropped_at_start = 0;
  start_anchoring();
  audio.device_rate = device_rate;
  SDL_UnlockAudio();
  if (audio.source_rate == 0) audio.engine = resampler_default_engine();
  const int32_t source_rate = machine_source_rate();
  if (!set_up_resampler(source_rate, audio.engine) &&
      !set_up_resampler(source_rate, ResamplerEngine::LIBRARY))
    audio.source_rate = source_rate;  // the resampler keeps the set-up it had
}

bool audio_set_source_rate(int32_t levels_per_second) {
  ensure_ring();
  if (levels_per_second <= 0) return false;
  // The same rate again keeps the resampler's memory: a game loaded or reset
  // at the rate of the last one starts from where its sound stopped, not
  // with a jump to silence.
  if (levels_per_second == audio.source_rate) return true;
  return set_up_resampler(levels_per_second, audio.engine);
}

bool audio_use_engine(ResamplerEngine engine) {
  ensure_ring();
  return set_up_resampler(audio.source_rate, engine);
}

bool audio_open() {
  audio_init_ring(AUDIO_DEVICE_RATE, AUDIO_DEVICE_SAMPLES);
  SDL_AudioSpec wanted{};
  wanted.freq = AUDIO_DEVICE_RATE;
  wanted.format = AUDIO_S16SYS;  // the samples are copied to the device as they are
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
  ensure_ring();
  const int32_t produced = resampler_process(levels, count, scale, audio.frame_output, FRAME_OUTPUT_CAPACITY);
  audio_queue(audio.frame_output, produced);
}

void audio_queue(const int16_t* samples, int32_t count) {
  ensure_ring();
  int32_t produced = count > 0 ? count : 0;
  SDL_LockAudio();
  const int16_t* output = samples;
  if (produced > audio.high_fill) {
    audio.dropped += uint32_t(produced - audio.high_fill);
    output += produced - audio.high_fill;
    produced = audio.high_fill;
  }
  const int32_t skipped = silence_to_skip(output, produced);
  produced -= skipped;
  audio.set_point -= skipped;
  audio.average_fill_q8 -= skipped << 8;
  // No room: the oldest samples go, so the delay stays bounded when frames
  // come faster than the device plays them (no speed limit, paused device).
  int32_t excess = int32_t(audio.written - audio.played) + produced - audio.high_fill;
  if (excess > 0) {
    audio.played += uint32_t(excess);
    audio.dropped += uint32_t(excess);
  }
  ring_write(output, produced);
  if (audio.queue_ramp > 0) ramp_queued(produced);
  const int32_t fill = int32_t(audio.written - audio.played);
  SDL_UnlockAudio();
  control_rate(fill);
}

void audio_store(const uint8_t* levels, int32_t count) { audio_store(levels, count, TIA_LEVEL_SCALE); }

void audio_push_frame() {
  const Mixer& mixer = session().console().mixer;
  const int32_t count = int32_t(mixer.mixFrameLevels(audio.levels));
  audio_store(audio.levels, count, audio_level_scale(mixer.loudestLevel()));
}

void audio_callback(void*, uint8_t* stream, int length) {
  if (!stream || length <= 0) return;
  const bool enabled = audio.sound_on;
  const int32_t volume = clamp(int32_t(audio.volume * SDL_MIX_MAXVOLUME / 100), 0, SDL_MIX_MAXVOLUME);
  // With sound off the ring is still drained, so sound comes back in step.
  for (int32_t wanted = length / 2; wanted > 0;) {
    const int32_t count = wanted < MIX_CHUNK ? wanted : MIX_CHUNK;
    ring_take(audio.mix_buffer, count);
    apply_fades(audio.mix_buffer, count);
    if (enabled)
      apply_volume(audio.mix_buffer, count, volume);
    else
      std::memset(audio.mix_buffer, 0, size_t(count) * sizeof(int16_t));
    std::memcpy(stream, audio.mix_buffer, size_t(count) * sizeof(int16_t));
    stream += count * 2;
    wanted -= count;
  }
  if (length % 2) *stream = 0;  // half a sample asked for: silence
}

void audio_fade_out() {
  SDL_LockAudio();
  if (!audio.faded_out && audio.fade_out == 0) audio.fade_out = AUDIO_FADE_SAMPLES;
  audio.fade_in = 0;
  SDL_UnlockAudio();
}

void audio_mute() { audio_fade_out(); }

void audio_unmute() {
  ensure_ring();
  SDL_LockAudio();
  audio.played = audio.written;
  for (int32_t i = 0; i < audio.target_fill; ++i) audio.ring[(audio.written + uint32_t(i)) & RING_MASK] = 0;
  audio.written += uint32_t(audio.target_fill);
  audio.last_sample = 0;
  audio.fade_in = 0;
  audio.fade_out = 0;
  audio.faded_out = false;
  audio.queue_ramp = AUDIO_FADE_SAMPLES;
  start_anchoring();
  SDL_UnlockAudio();
}

void audio_pause() {
  if (SDL_GetAudioStatus() == SDL_AUDIO_PLAYING) {
    audio_fade_out();
    for (int32_t step = 0; step < FADE_WAIT_STEPS && !fade_out_done(); ++step) ticks_sleep_ms(FADE_WAIT_MS);
  }
  SDL_PauseAudio(1);
}

void audio_set_output(bool sound_on, int32_t volume) {
  SDL_LockAudio();
  audio.sound_on = sound_on;
  audio.volume = clamp(volume, 0, 100);
  SDL_UnlockAudio();
}

void audio_resume() {
  if (!audio.sound_on) return;  // only this thread writes it
  // Frames pushed while the device stood still (sound was off at the last
  // menu close) would only add delay: keep the newest, up to the target.
  SDL_LockAudio();
  int32_t excess = int32_t(audio.written - audio.played) - audio.target_fill;
  if (excess > 0) audio.played += uint32_t(excess);
  start_anchoring();
  if (audio.fade_out > 0 || audio.faded_out) audio.fade_in = AUDIO_FADE_SAMPLES;
  audio.fade_out = 0;
  audio.faded_out = false;
  SDL_UnlockAudio();
  SDL_PauseAudio(0);
}

AudioStats audio_stats() {
  SDL_LockAudio();
  AudioStats stats{int32_t(audio.written - audio.played),
                   audio.target_fill,
                   resampler_ratio_nudge(),
                   audio.source_rate,
                   audio.underruns,
                   audio.dropped};
  SDL_UnlockAudio();
  return stats;
}
