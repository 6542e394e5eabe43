#include "PictureFiles.h"

#include <cstdio>
#include <cstring>

#include "Console.h"
#include "ConsolePicture.h"
#include "FileIo.h"
#include "PngWriter.h"

namespace runner {
namespace {

// Lowest byte first: 31440 (0x7AD0) in four bytes becomes D0 7A 00 00.
void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

int pictureHeight(const Console& console) { return console_picture_rows(console); }

std::vector<uint8_t> pictureRgb(const Console& console) { return console_picture_rgb(console); }

bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (rgb.size() != size_t(width) * height * 3) return false;
  // Written beside the target and renamed over it once whole; a FIFO or a
  // device at the path is refused rather than waited on.
  std::string temporary;
  FILE* file = FileIo::createTemporaryBeside(path, temporary);
  if (!file) return false;
  struct Rows {
    const uint8_t* rgb;
    size_t bytes;
  } rows = {rgb.data(), size_t(width) * 3};
  const auto fill = [](const void* context, int y, uint8_t* out) {
    const Rows& image = *static_cast<const Rows*>(context);
    std::memcpy(out, image.rgb + size_t(y) * image.bytes, image.bytes);
  };
  if (!png_write_rows(file, width, height, 3, fill, &rows)) {
    FileIo::abandonTemporary(file, temporary);
    return false;
  }
  return FileIo::commitTemporary(file, temporary, path);
}

bool writeFrameDump(const Console& console, const std::string& path) {
  return FileIo::replaceFile(path, &console.maria.frameBuffer[0][0], sizeof console.maria.frameBuffer);
}

namespace {

std::vector<uint8_t> wavHeader(uint32_t sampleRate, uint32_t dataSize) {
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  putLittleEndian(out, WavStream::HEADER_SIZE - 8 + dataSize, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLittleEndian(out, 16, 4);  // format chunk size
  putLittleEndian(out, 1, 2);   // PCM
  putLittleEndian(out, 1, 2);   // mono
  putLittleEndian(out, sampleRate, 4);
  putLittleEndian(out, sampleRate, 4);  // bytes per second at one byte a sample
  putLittleEndian(out, 1, 2);           // block align
  putLittleEndian(out, 8, 2);           // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  putLittleEndian(out, dataSize, 4);
  return out;
}

}  // namespace

WavStream::~WavStream() {
  if (file) FileIo::abandonTemporary(file, temporary);
}

bool WavStream::open(const std::string& path, uint32_t sampleRate) {
  target = path;
  sample_rate = sampleRate;
  file = FileIo::createTemporaryBeside(path, temporary);
  if (!file) return false;
  // The sizes are not known yet: the header is written again at the end.
  const std::vector<uint8_t> header = wavHeader(sampleRate, 0);
  failed = std::fwrite(header.data(), 1, header.size(), file) != header.size();
  return !failed;
}

bool WavStream::append(const uint8_t* samples, uint32_t count) {
  if (!file || failed) return false;
  if (written + count > MAX_SAMPLES || std::fwrite(samples, 1, count, file) != count) {
    failed = true;
    return false;
  }
  written += count;
  return true;
}

bool WavStream::finish() {
  if (!file) return false;
  const std::vector<uint8_t> header = wavHeader(sample_rate, uint32_t(written));
  bool ok = !failed && std::fseek(file, 0, SEEK_SET) == 0 &&
            std::fwrite(header.data(), 1, header.size(), file) == header.size();
  FILE* stream = file;
  file = nullptr;
  if (!ok) {
    FileIo::abandonTemporary(stream, temporary);
    return false;
  }
  return FileIo::commitTemporary(stream, temporary, target);
}

}  // namespace runner
