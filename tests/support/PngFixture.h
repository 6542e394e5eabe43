// Picture files and working folders for the front end's tests.
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace test {

struct Rgb {
  uint8_t r, g, b;
};

// An 8-bit RGB PNG whose pixel (x, y) is colour(x, y).
inline void writePng(const std::string& path, int w, int h, const std::function<Rgb(int, int)>& colour) {
  // A failed ASSERT or FAIL returns from this function only, so the calling test carries on
  // without a picture.
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // One packed row of three bytes a pixel, reused for each line: a width of 4 needs 12 bytes.
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  // libpng reports errors by jumping back here, so this point is set before the writing calls
  // below. The branch frees both structures and closes the file before failing the test.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    FAIL() << "libpng failed on " << path;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      // Pixel 2 fills bytes 6, 7 and 8.
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Enters a folder for its lifetime.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char buffer[4096];
    // The old folder is read before the change, since the destructor returns to it. Nested objects
    // therefore have to end in reverse order.
    old_ = getcwd(buffer, sizeof buffer) ? buffer : ".";
    EXPECT_EQ(chdir(path.c_str()), 0) << path;
  }
  ~WorkingDirectory() { EXPECT_EQ(chdir(old_.c_str()), 0); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string old_;
};

}  // namespace test
