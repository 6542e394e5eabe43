#include "PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

void error_exit(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void warning_ignore(png_structp, png_const_charp) {}

// libpng leaves through longjmp, which skips destructors: nothing with one
// lives here; the row buffer belongs to the caller.
bool encode(FILE* file, int width, int height, int channels, PngRowFiller fill, const void* context,
            uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_exit, warning_ignore);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    fill(context, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool png_write_rows(FILE* file, int width, int height, int channels, PngRowFiller fill, const void* context) {
  if (!file || !fill || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  std::vector<uint8_t> row(size_t(width) * size_t(channels));
  return encode(file, width, height, channels, fill, context, row.data());
}
