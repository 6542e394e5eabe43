// read_png on any file into a slot thumbnail of 128x89 in the screen's
// 16-bit format. A refused picture leaves the image as it was; an accepted
// one fills only its own top-left corner.
#include <SDL/SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "FuzzSupport.h"
#include "Slots.h"

namespace {

constexpr uint16_t SENTINEL = 0xA5C3;
SDL_Surface* image = nullptr;

uint16_t pixel(int x, int y) {
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(image->pixels) + y * image->pitch)[x];
}

void fill() {
  for (int y = 0; y < image->h; ++y)
    for (int x = 0; x < image->w; ++x)
      reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(image->pixels) + y * image->pitch)[x] = SENTINEL;
}

// Pixels of the image outside [0, w) x [0, h) that no longer hold the sentinel.
bool untouchedOutside(uint32_t w, uint32_t h) {
  for (int y = 0; y < image->h; ++y)
    for (int x = 0; x < image->w; ++x)
      if ((uint32_t(x) >= w || uint32_t(y) >= h) && pixel(x, y) != SENTINEL) return false;
  return true;
}

// The picture's size as libpng reads its header from the bytes (chunks may
// come before the header chunk); false when libpng refuses the header.
struct PngBytes {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void readMemory(png_structp png, png_bytep out, png_size_t count) {
  PngBytes* memory = static_cast<PngBytes*>(png_get_io_ptr(png));
  if (count > memory->size - memory->at) png_error(png, "past the end");
  std::memcpy(out, memory->data + memory->at, count);
  memory->at += count;
}

bool pictureSize(const uint8_t* data, size_t size, png_uint_32& w, png_uint_32& h) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngBytes memory = {data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &memory, readMemory);
  png_read_info(png, info);
  w = png_get_image_width(png, info);
  h = png_get_image_height(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The handheld's screen format, RGB565; no video mode is needed for an off-screen surface.
  image =
      SDL_CreateRGBSurface(SDL_SWSURFACE, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
  fuzz::expect(image != nullptr, "the thumbnail surface");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("sav_game_0.png", data, size);
  fill();
  if (!read_png(image, path.c_str())) {
    fuzz::expect(untouchedOutside(0, 0), "a refused picture leaves the image as it was");
    return 0;
  }
  png_uint_32 w = 0, h = 0;
  fuzz::expect(pictureSize(data, size, w, h), "an accepted picture has a header libpng reads");
  fuzz::expect(w <= uint32_t(THUMBNAIL_WIDTH) && h <= uint32_t(THUMBNAIL_HEIGHT), "a picture that fits");
  fuzz::expect(untouchedOutside(w, h), "a picture fills only its own corner");
  return 0;
}
