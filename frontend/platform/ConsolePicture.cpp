#include "ConsolePicture.h"

#include <cstring>

#include "Console.h"
#include "FileIo.h"
#include "PngWriter.h"

namespace {

// One picture row through the active palette.
void fill_row(const Console& console, int y, uint8_t* out) {
  const uint8_t* palette = console.region.state.active_palette;
  const uint8_t* indexes = console.maria.frameBuffer[console.region.firstPictureRow() + y];
  for (int x = 0; x < CONSOLE_PICTURE_WIDTH; ++x, out += 3) std::memcpy(out, palette + 3 * indexes[x], 3);
}

}  // namespace

int console_picture_rows(const Console& console) { return console.region.pictureRows(); }

std::vector<uint8_t> console_picture_rgb(const Console& console) {
  const int rows = console_picture_rows(console);
  std::vector<uint8_t> rgb(size_t(CONSOLE_PICTURE_WIDTH) * size_t(rows) * 3);
  for (int y = 0; y < rows; ++y) fill_row(console, y, rgb.data() + size_t(y) * CONSOLE_PICTURE_WIDTH * 3);
  return rgb;
}

bool console_picture_write_png(const Console& console, const std::string& path) {
  // A FIFO or a device at the path is refused rather than waited on.
  std::string temporary;
  FILE* file = FileIo::createTemporaryBeside(path, temporary);
  if (!file) return false;
  const auto fill = [](const void* context, int y, uint8_t* out) {
    fill_row(*static_cast<const Console*>(context), y, out);
  };
  if (!png_write_rows(file, CONSOLE_PICTURE_WIDTH, console_picture_rows(console), 3, fill, &console)) {
    FileIo::abandonTemporary(file, temporary);
    return false;
  }
  return FileIo::commitTemporary(file, temporary, path);
}
