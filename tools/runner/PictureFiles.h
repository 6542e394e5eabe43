// The runner's output files: the picture as PNG, the FrameBuffer as raw bytes,
// the sound as WAV.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Console;

namespace runner {

// The console's picture rows through the active palette, RGB: 320x224
// on NTSC and 320x274 on PAL, both from FrameBuffer row 10 (line 26) down
// (ConsolePicture, which the front end's screenshots write too).
std::vector<uint8_t> pictureRgb(const Console& console);
constexpr int PICTURE_WIDTH = 320;
int pictureHeight(const Console& console);

bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
bool writeFrameDump(const Console& console, const std::string& path);

// Mono 8-bit unsigned PCM, written as the run makes it: a temporary beside
// the file takes the samples frame by frame, and finish fills in the header's
// sizes and puts it in the file's place. A WAV file counts its bytes in 32
// bits: MAX_SAMPLES at most.
class WavStream {
 public:
  static constexpr uint32_t HEADER_SIZE = 44;
  static constexpr uint64_t MAX_SAMPLES = 0xFFFFFFFFull - (HEADER_SIZE - 8);

  WavStream() = default;
  WavStream(const WavStream&) = delete;
  WavStream& operator=(const WavStream&) = delete;
  ~WavStream();  // an unfinished stream's temporary goes; the file stays as it was

  // Starts the temporary; false when the file's folder cannot take one.
  bool open(const std::string& path, uint32_t sampleRate);
  // False once a write failed (a full disk, say) or MAX_SAMPLES would be passed.
  bool append(const uint8_t* samples, uint32_t count);
  bool finish();

 private:
  FILE* file = nullptr;
  std::string target;
  std::string temporary;
  uint32_t sample_rate = 0;
  uint64_t written = 0;
  bool failed = false;
};

}  // namespace runner
