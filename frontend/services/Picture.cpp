#include "Picture.h"

#include <cstring>

#include "Screen.h"
#include "Session.h"

uint16_t host_palette[256];

namespace {

// Pixel pairs are stored as one 32-bit word: the pixel at the lower address
// is the low half on a little-endian machine.
inline uint32_t pixel_pair(uint16_t left, uint16_t right) {
  if (SDL_BYTEORDER == SDL_LIL_ENDIAN) return uint32_t(left) | (uint32_t(right) << 16);
  return (uint32_t(left) << 16) | uint32_t(right);
}

// One picture row of Maria's host pixels. On a surface whose rows start on
// word boundaries it goes in whole words, eight at a time (the compiler cannot
// know the surface's alignment, and would otherwise store byte-wise halves),
// two such steps a pass: that halves the loop's own count and branch, which
// on the handheld's in-order core are a tenth of the copy (a single 64-byte
// copy would not be inlined).
inline void copy_host_row(uint8_t* row, const uint16_t* pixels, bool aligned) {
  constexpr size_t BYTES = 2 * PICTURE_COLUMNS;
  constexpr size_t STEP = 32;
  static_assert(BYTES % (2 * STEP) == 0, "a row is whole steps");
  if (!aligned) {
    std::memcpy(row, pixels, BYTES);
    return;
  }
#if defined(__GNUC__)
  uint8_t* to = static_cast<uint8_t*>(__builtin_assume_aligned(row, 4));
  const uint8_t* from = static_cast<const uint8_t*>(__builtin_assume_aligned(pixels, 4));
#else
  uint8_t* to = row;
  const uint8_t* from = reinterpret_cast<const uint8_t*>(pixels);
#endif
  for (size_t at = 0; at < BYTES; at += 2 * STEP) {
    std::memcpy(to + at, from + at, STEP);
    std::memcpy(to + at + STEP, from + at + STEP, STEP);
  }
}

PictureArea area_of(const Region& region) {
  PictureArea area;
  area.first_row = region.firstPictureRow();
  area.rows = region.pictureRows();
  area.screen_top = 0;
  if (area.rows > SCREEN_HEIGHT) {
    area.first_row += (area.rows - SCREEN_HEIGHT) / 2;
    area.rows = SCREEN_HEIGHT;
  } else {
    area.screen_top = (SCREEN_HEIGHT - area.rows) / 2;
  }
  if (area.first_row < 0) area.first_row = 0;
  if (area.first_row + area.rows > FRAME_BUFFER_ROWS) area.rows = FRAME_BUFFER_ROWS - area.first_row;
  return area;
}

}  // namespace

PictureArea picture_area() { return area_of(session().console().region); }

int picture_row_on_screen(int y) {
  const PictureArea area = picture_area();
  const int k = y - area.screen_top;
  if (k < 0 || k >= area.rows) return -1;
  return area.first_row + k - session().console().region.firstPictureRow();
}

void picture_build_palette() {
  Console& console = session().console();
  for (int i = 0; i < 256; ++i) {
    const uint8_t* rgb = console.region.state.active_palette + 3 * i;
    host_palette[i] = uint16_t(screen_map_rgb(rgb[0], rgb[1], rgb[2]));
  }
  // Maria makes the screen's pixels as it draws, so a frame needs no conversion.
  console.maria.setColourPalette(host_palette);
}

void picture_copy(SDL_Surface* target, int top) {
  const Console& console = session().console();
  const PictureArea area = area_of(console.region);
  const Maria& maria = console.maria;
  if (!target || !target->pixels || target->format->BytesPerPixel != 2 || target->w < PICTURE_COLUMNS ||
      top < 0 || target->h < top + area.rows)
    return;
  const bool locked = SDL_MUSTLOCK(target) && SDL_LockSurface(target) == 0;
  uint8_t* row = static_cast<uint8_t*>(target->pixels) + size_t(top) * target->pitch;
  const bool aligned = (reinterpret_cast<uintptr_t>(row) & 3) == 0 && (target->pitch & 3) == 0;
  for (int k = 0; k < area.rows; ++k, row += target->pitch) {
    if (maria.colourRowCurrent(area.first_row + k)) {
      copy_host_row(row, maria.colourFrame[area.first_row + k], aligned);
      continue;
    }
    const uint8_t* source = maria.frameBuffer[area.first_row + k];
    if (aligned) {
      uint32_t* pairs = reinterpret_cast<uint32_t*>(row);
      for (int x = 0; x < PICTURE_COLUMNS; x += 2)
        pairs[x / 2] = pixel_pair(host_palette[source[x]], host_palette[source[x + 1]]);
    } else {
      uint16_t* pixels = reinterpret_cast<uint16_t*>(row);
      for (int x = 0; x < PICTURE_COLUMNS; ++x) pixels[x] = host_palette[source[x]];
    }
  }
  if (locked) SDL_UnlockSurface(target);
}
