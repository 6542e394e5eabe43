#include "PictureFiles.h"

#include <png.h>

#include <cstdio>

#include "Console.h"
#include "FileIo.h"

namespace runner {
namespace {

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

int pictureHeight(const Console& console) { return console.region.pictureRows(); }

std::vector<uint8_t> pictureRgb(const Console& console) {
  const Region::State& region = console.region.state;
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(PICTURE_WIDTH) * size_t(pictureHeight(console)) * 3);
  const int first = console.region.firstPictureRow();
  for (int row = first; row < first + pictureHeight(console); ++row) {
    for (int column = 0; column < FRAME_BUFFER_COLUMNS; ++column) {
      const uint8_t* entry = &region.active_palette[3 * console.maria.frameBuffer[row][column]];
      rgb.insert(rgb.end(), entry, entry + 3);
    }
  }
  return rgb;
}

bool writeRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  if (rgb.size() != size_t(width) * height * 3) return false;
  // Written beside the target and renamed over it once whole; a FIFO or a
  // device at the path is refused rather than waited on.
  std::string temporary;
  FILE* file = FileIo::createTemporaryBeside(path, temporary);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    FileIo::abandonTemporary(file, temporary);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, &rgb[size_t(y) * width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return FileIo::commitTemporary(file, temporary, path);
}

bool writeFrameDump(const Console& console, const std::string& path) {
  return FileIo::replaceFile(path, &console.maria.frameBuffer[0][0], sizeof console.maria.frameBuffer);
}

bool writeWav(const std::string& path, uint32_t sampleRate, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> out;
  uint32_t dataSize = uint32_t(samples.size());
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  putLittleEndian(out, 36 + dataSize, 4);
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
  out.insert(out.end(), samples.begin(), samples.end());
  return FileIo::replaceFile(path, out.data(), out.size());
}

}  // namespace runner
