// The runner's output files: the picture as PNG, the FrameBuffer as raw bytes,
// the sound as WAV.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Console;

namespace runner {

// The console's picture rows through the active palette, RGB: 320x224
// on NTSC and 320x274 on PAL, both from FrameBuffer row 10 (line 26) down.
std::vector<uint8_t> pictureRgb(const Console& console);
constexpr int PICTURE_WIDTH = 320;
int pictureHeight(const Console& console);

bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
bool writeFrameDump(const Console& console, const std::string& path);

// Mono 8-bit unsigned PCM.
bool writeWav(const std::string& path, uint32_t sampleRate, const std::vector<uint8_t>& samples);

}  // namespace runner
