// The runner's output files: the picture as PNG, the FrameBuffer as raw bytes,
// the sound as WAV.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace runner {

// Rows 10 to 232 of the FrameBuffer through the active palette: 320x223 RGB.
std::vector<uint8_t> pictureRgb();
constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 223;

bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
bool writeFrameDump(const std::string& path);

// Mono 8-bit unsigned PCM.
bool writeWav(const std::string& path, uint32_t sampleRate, const std::vector<uint8_t>& samples);

}  // namespace runner
