// Audio: each frame's TIA (and POKEY) levels resampled to the device's rate
// into a ring that the sound library's callback drains in order.
#pragma once
#include <cstdint>

// The device asked for: 44100 Hz, signed 16-bit little-endian, mono, 1024-sample buffers.
constexpr int32_t AUDIO_DEVICE_RATE = 44100;
constexpr int32_t AUDIO_DEVICE_SAMPLES = 1024;

// Levels become 16-bit samples as level x scale, silence 0. The TIA alone
// reaches 120 (x 256 = 30720); the TIA and POKEY mix reaches (120 + 248) / 2
// = 184, where x 256 would leave the 16-bit range, so it takes x 178 (32752).
constexpr int32_t TIA_LEVEL_SCALE = 256;
constexpr int32_t MIXED_LEVEL_SCALE = 178;

bool audio_open();  // false without a sound device (the program plays on, silent)
void audio_push_frame();
void audio_store(const uint8_t* levels, int32_t count);
void audio_callback(void* user_data, uint8_t* stream, int length);
void audio_pause();
void audio_resume();

// audio_store with the level-to-sample scale given.
void audio_store(const uint8_t* levels, int32_t count, int32_t scale);

// The chips' levels a second from now on (Machine::audioSampleRate(): 31440
// for NTSC, 31300 for PAL): the resampling ratio follows it from the next
// frame on. Called when a game is loaded or the television system changes.
// False, with the previous rate kept, for a rate that is not positive.
bool audio_set_source_rate(int32_t levels_per_second);

// The ring set up for a device of this rate and buffer size, filled with
// silence up to its target (audio_open does this; tests call it alone).
void audio_init_ring(int32_t device_rate, int32_t device_samples);

// The TIA and POKEY levels of one moment mixed: their plain average, no wrap.
inline uint8_t audio_mix_levels(uint8_t tia, uint8_t pokey) { return uint8_t((tia + pokey) / 2); }

struct AudioStats {
  int32_t fill;           // samples written and not yet played
  int32_t target_fill;    // what the rate control steers the fill to
  int32_t rate_ppm;       // the current nudge of the resampling ratio, parts per million
  int32_t source_rate;    // the chips' levels a second being resampled
  uint32_t underruns;     // samples the callback had to repeat
  uint32_t dropped;       // samples the ring had no room for
};
AudioStats audio_stats();
