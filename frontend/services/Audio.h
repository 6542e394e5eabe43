// Audio: each frame's sound, the console's mix of every chip (Mixer) taken
// at the machine's rate, centred and band-limited to the device's rate
// (AudioResampler) into a ring that the sound library's callback drains in
// order. A rate control nudges the resampling ratio so that the ring holds
// the fill it settled at after each start (coming down to its target
// through the next silence when a burst left it above), whatever the
// device's clock does.
#pragma once
#include <cstdint>

#include "AudioResampler.h"

// The device asked for: 44100 Hz, signed 16-bit in the processor's byte order, mono, 1024-sample buffers.
constexpr int32_t AUDIO_DEVICE_RATE = 44100;
constexpr int32_t AUDIO_DEVICE_SAMPLES = 1024;

// Levels become 16-bit samples as level x scale before the high-pass that
// centres them, so a steady tone swings by half that either side of 0. An
// edge comes through whole, though (a sound starts at +level x scale and
// stops at -level x scale), and the band-limited edge rings 10 % beyond it:
// level x scale is kept below 32767 / 1.1: the loudest level the chips a
// cartridge sounds can reach (Mixer::loudestLevel) times its scale is
// AUDIO_LOUDEST_SAMPLE or just under. The console's mix of the TIA alone
// reaches 240 (x 124), with a POKEY 180 (x 165), with two 150 (x 198); the
// TIA's own levels reach 120 (x 248).
constexpr int32_t AUDIO_LOUDEST_SAMPLE = 29760;
constexpr int32_t TIA_LEVEL_SCALE = AUDIO_LOUDEST_SAMPLE / 120;  // 248
// The scale for a frame whose loudest possible level is loudestLevel.
constexpr int32_t audio_level_scale(int32_t loudestLevel) {
  return loudestLevel > 0 ? AUDIO_LOUDEST_SAMPLE / loudestLevel : 0;
}

bool audio_open();  // false without a sound device (the program plays on, silent)
// The front end's console's frame, as its mixer gives it.
void audio_push_frame();
// TIA levels (0 to 120) at TIA_LEVEL_SCALE.
void audio_store(const uint8_t* levels, int32_t count);
void audio_callback(void* user_data, uint8_t* stream, int length);
// audio_pause ramps the sound down to silence before the device stops (it
// waits a device buffer or two for that), and audio_resume ramps it up again
// from silence, so that neither cuts into a wave with a click.
void audio_pause();
void audio_resume();
// Whether sound plays and at what volume (0 to 100), handed to the callback
// under the sound lock; sound off, audio_resume leaves the device paused.
// Sound on at VOLUME_START until the first call.
void audio_set_output(bool sound_on, int32_t volume);

// The ramp down alone: the callback scales the next AUDIO_FADE_SAMPLES
// samples down to silence and plays silence after them, still draining the
// ring, until audio_resume.
void audio_fade_out();
constexpr int32_t AUDIO_FADE_SAMPLES = 256;  // 5.8 ms at 44100 Hz

// Play that leaves the console's pace (paused, rewinding, fast-forward) is
// not heard: audio_mute ramps the sound down as audio_fade_out does, the
// device playing on in silence. audio_unmute brings it back for frames at
// the pace again: what the ring held from before is dropped and silence up
// to the target fill takes its place, so the next frame is heard after the
// usual delay and no later, at its pitch, rising from silence over its first
// AUDIO_FADE_SAMPLES samples.
void audio_mute();
void audio_unmute();

// audio_store with the level-to-sample scale given.
void audio_store(const uint8_t* levels, int32_t count, int32_t scale);

// Device samples, already resampled, into the ring as audio_store leaves
// them; the rate control sees the new fill.
void audio_queue(const int16_t* samples, int32_t count);

// The chips' levels a second from now on (Console::audioSampleRate(): the
// system's lines a frame x 2 x its frames a second, 31440 for NTSC, 31300 for
// PAL): the resampler follows it from the next frame on. Called when a game is
// loaded or the television system changes; the same rate again keeps the
// sound going undisturbed. False, with the previous rate kept, for a rate
// that is not positive or that the engine cannot take.
bool audio_set_source_rate(int32_t levels_per_second);

// Resamples with this engine from now on (the build's default until then).
bool audio_use_engine(ResamplerEngine engine);

// The ring set up for a device of this rate and buffer size, filled with
// silence up to its target (audio_open does this; tests call it alone).
void audio_init_ring(int32_t device_rate, int32_t device_samples);

struct AudioStats {
  int32_t fill;         // samples written and not yet played
  int32_t target_fill;  // what the rate control steers the fill to
  int32_t rate_ppm;     // the nudge of the resampling ratio in force, parts per million
  int32_t source_rate;  // the chips' levels a second being resampled
  uint32_t underruns;   // samples the callback had to repeat
  uint32_t dropped;     // samples the ring had no room for
};
AudioStats audio_stats();
