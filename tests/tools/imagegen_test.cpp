// The image generator writes every picture the program loads from its working
// directory, at the sizes and in the pixel formats the loaders expect, and
// keeps the places where menus draw text readable.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Artwork.h"
#include "TestSupport.h"

namespace {

struct PngFile {
  bool ok = false;
  int width = 0, height = 0, bitDepth = 0, colourType = -1;
  int channels = 0;
  std::vector<uint8_t> pixels;

  int red(int x, int y) const { return pixels[(size_t(y) * width + x) * channels]; }
  int alpha(int x, int y) const {
    return channels == 4 ? pixels[(size_t(y) * width + x) * channels + 3] : 255;
  }
  imagegen::Rgba colour(int x, int y) const {
    const uint8_t* p = &pixels[(size_t(y) * width + x) * channels];
    return imagegen::rgb(p[0], p[1], p[2], alpha(x, y));
  }
};

// Reads an 8-bit RGB or RGBA PNG as it is stored (no conversions), so the
// header values are the file's own.
bool readPngFrom(FILE* file, PngFile& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  out.channels = png_get_channels(png, info);
  const bool readable = out.bitDepth == 8 && (out.channels == 3 || out.channels == 4);
  if (readable) {
    out.pixels.resize(size_t(out.width) * out.height * out.channels);
    for (int y = 0; y < out.height; ++y)
      png_read_row(png, &out.pixels[size_t(y) * out.width * out.channels], nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return readable;
}

PngFile readPng(const std::string& path) {
  PngFile out;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return out;
  out.ok = readPngFrom(file, out);
  std::fclose(file);
  return out;
}

float contrast(imagegen::Rgba a, imagegen::Rgba b) {
  float la = imagegen::luminance(a), lb = imagegen::luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// One generated home folder for the whole suite: drawing everything takes a
// moment.
class ImageGen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new test::TempDir;
    std::string error;
    generated_ = imagegen::writeHome(home_->path(), error);
    EXPECT_TRUE(generated_) << error;
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(generated_); }

  static PngFile load(const std::string& name) { return readPng(home_->file(name)); }
  static std::vector<std::string> skins() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_->file("graphics")))
      if (entry.is_directory()) names.push_back(entry.path().filename().string());
    return names;
  }

  static test::TempDir* home_;
  static bool generated_;
};

test::TempDir* ImageGen::home_ = nullptr;
bool ImageGen::generated_ = false;

// The toolkit reads a background pixel's first three bytes as red, green and
// blue, so these must be plain 8-bit RGB.
TEST_F(ImageGen, BackgroundsSplashAndThumbnailAreRgbAtTheirSizes) {
  const struct {
    const char* name;
    int width, height;
  } files[] = {
      {"menu.png", 320, 240}, {"help.png", 320, 240}, {"splash.png", 320, 240}, {"thumb.png", 128, 89}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    PngFile png = load(f.name);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, f.width);
    EXPECT_EQ(png.height, f.height);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  }
}

// The installed .desktop file's icon: a 48x48 RGBA tile whose rounded
// corners are see-through, so that it stands on any desktop, and whose inside
// is opaque and drawn (the sun, the joystick's red ball), not blank.
TEST_F(ImageGen, TheIconIsASquareTileWithSeeThroughCorners) {
  PngFile icon = load("korvaxeon.png");
  ASSERT_TRUE(icon.ok);
  EXPECT_EQ(icon.width, 48);
  EXPECT_EQ(icon.height, 48);
  EXPECT_EQ(icon.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
  for (int corner : {0, 47}) {
    EXPECT_EQ(icon.alpha(corner, 0), 0);
    EXPECT_EQ(icon.alpha(corner, 47), 0);
  }
  std::vector<int> reds;
  for (int y = 4; y < 44; ++y)
    for (int x = 4; x < 44; ++x) {
      EXPECT_EQ(icon.alpha(x, y), 255) << x << "," << y;
      reds.push_back(icon.red(x, y));
    }
  std::sort(reds.begin(), reds.end());
  EXPECT_GT(std::unique(reds.begin(), reds.end()) - reds.begin(), 20) << "drawn, not one colour";
  const imagegen::Rgba ball = icon.colour(30, 20);
  EXPECT_GT(ball.r, 150);
  EXPECT_LT(ball.g, 120);
}

// The keyboard ends the program when a skin lacks any of its twelve images;
// it starts on "default/" and the keyboard menu offers the others.
TEST_F(ImageGen, EverySkinHasTheTwelveKeyboardImages) {
  std::vector<std::string> names = skins();
  EXPECT_NE(std::find(names.begin(), names.end(), "default"), names.end());
  EXPECT_GE(names.size(), 2u);
  const struct {
    const char* name;
    int size;
  } files[] = {
      {"keys.png", 150},     {"keys_t.png", 150},   {"keys_s.png", 192},   {"keys_c.png", 150},
      {"keys_c_t.png", 150}, {"keys_s_c.png", 192}, {"nums.png", 150},     {"nums_t.png", 150},
      {"nums_s.png", 192},   {"nums_c.png", 150},   {"nums_c_t.png", 150}, {"nums_s_c.png", 192},
  };
  for (const std::string& skin : names) {
    for (const auto& f : files) {
      SCOPED_TRACE(skin + "/" + f.name);
      PngFile png = load("graphics/" + skin + "/" + f.name);
      ASSERT_TRUE(png.ok);
      EXPECT_EQ(png.width, f.size);
      EXPECT_EQ(png.height, f.size);
      EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
    }
  }
}

// The panel's keys are 43 pixels apart and a lit key is 64 pixels wide, so a
// lit key overlaps its neighbours: its cell corners must be clear, and the
// see-through panel must let the picture show between the keys.
TEST_F(ImageGen, KeyboardImagesAreClearWhereThePictureMustShow) {
  const struct {
    const char *panel, *seeThrough, *lit;
  } sets[] = {{"keys", "keys_t", "keys_s"},
              {"keys_c", "keys_c_t", "keys_s_c"},
              {"nums", "nums_t", "nums_s"},
              {"nums_c", "nums_c_t", "nums_s_c"}};
  for (const std::string& skin : skins()) {
    for (const auto& set : sets) {
      const std::string folder = "graphics/" + skin + "/";
      SCOPED_TRACE(folder + set.panel);
      PngFile panel = load(folder + set.panel + ".png");
      PngFile seeThrough = load(folder + set.seeThrough + ".png");
      PngFile cells = load(folder + set.lit + ".png");
      ASSERT_TRUE(panel.ok && seeThrough.ok && cells.ok);
      // (53, 75): the gap between the first two keys of the middle row.
      EXPECT_GE(panel.alpha(53, 75), 200);
      EXPECT_GT(seeThrough.alpha(53, 75), 0);
      EXPECT_LT(seeThrough.alpha(53, 75), 200);
      // Outside the panel's rounded corners.
      EXPECT_EQ(panel.alpha(0, 0), 0);
      for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
          SCOPED_TRACE("lit cell " + std::to_string(column) + "," + std::to_string(row));
          const int x = 64 * column, y = 64 * row;
          EXPECT_EQ(cells.alpha(x, y), 0);
          EXPECT_EQ(cells.alpha(x + 63, y + 63), 0);
          EXPECT_EQ(cells.alpha(x + 32, y + 32), 255);
        }
      }
    }
  }
}

// Menu text takes its cell background from the picture: where it stands the
// picture must be dark enough for the light-blue items and the red messages.
TEST_F(ImageGen, TextAreasKeepTheMenuColoursReadable) {
  const imagegen::Rgba item = imagegen::rgb(128, 128, 255), failure = imagegen::rgb(255, 0, 0);
  auto checkBox = [&](const PngFile& png, const char* name, int x0, int y0, int x1, int y1) {
    float worst = 100;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        worst = std::min({worst, contrast(png.colour(x, y), item), contrast(png.colour(x, y), failure)});
    EXPECT_GE(worst, 4.0f) << name << " box " << x0 << "," << y0 << " to " << x1 << "," << y1;
  };
  // Other screens put text anywhere, the help pages over the whole screen.
  PngFile help = load("help.png");
  ASSERT_TRUE(help.ok);
  checkBox(help, "help.png", 0, 0, 319, 237);
  // The main menu: labels and values (x 10 to 149, rows 5 to 214), the slot
  // list (x 100 to 291, rows 35 to 84) and the longest message at (90, 110),
  // "press B to confirm !".
  PngFile menu = load("menu.png");
  ASSERT_TRUE(menu.ok);
  for (int row : {5, 15, 35, 45, 55, 75, 95, 115, 125, 135, 145, 155, 175, 185, 205})
    checkBox(menu, "menu.png", 10, row, 149, row + 9);
  checkBox(menu, "menu.png", 100, 35, 291, 84);
  checkBox(menu, "menu.png", 90, 110, 209, 119);
}

// The splash's version is drawn in black at (140, 224), five glyphs wide.
TEST_F(ImageGen, SplashHasALightPlateUnderTheVersion) {
  PngFile splash = load("splash.png");
  ASSERT_TRUE(splash.ok);
  for (int y = 224; y < 234; ++y)
    for (int x = 140; x < 170; ++x)
      ASSERT_GE(contrast(splash.colour(x, y), imagegen::rgb(0, 0, 0)), 7.0f) << x << "," << y;
}

TEST(ImageGenFailure, ReportsAHomeThatCannotBeCreated) {
  test::TempDir dir;
  test::writeFile(dir.file("taken"), test::Bytes{'x'});
  std::string error;
  EXPECT_FALSE(imagegen::writeHome(dir.file("taken"), error));
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
}

}  // namespace
