// Audio: each frame's TIA (and POKEY) levels resampled to the device's rate
// into a ring that the sound library's callback drains in order.
#pragma once
#include <cstdint>

int audio_open();
int audio_push_frame();
void audio_store(const uint8_t* levels, int32_t count);
void audio_callback(void* userData, uint8_t* stream, int length);
void audio_pause();
void audio_resume();
