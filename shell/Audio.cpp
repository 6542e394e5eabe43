#include "Audio.h"

// Placeholder until the audio output lands.
int audio_open() { return 0; }
int audio_push_frame() { return 1; }
void audio_store(const uint8_t*, int32_t) {}
void audio_callback(void*, uint8_t*, int) {}
void audio_pause() {}
void audio_resume() {}
