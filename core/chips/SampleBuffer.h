// SampleBuffer: the unsigned 8-bit sound levels one chip produces in a frame,
// two per scanline. 0 is silence; higher is louder.
#pragma once
#include <array>
#include <cstdint>

constexpr int SAMPLE_BUFFER_SIZE = 626;  // room for a PAL frame: 313 lines of 2 samples
constexpr int SAMPLES_PER_FRAME = 524;   // an NTSC frame: 262 lines of 2 samples

using SampleBuffer = std::array<uint8_t, SAMPLE_BUFFER_SIZE>;
