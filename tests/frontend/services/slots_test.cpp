// Save slots with real states and thumbnails in a temporary home folder,
// screenshots, the file requester's thumbnail list, and PNG reading.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Cartridge.h"
#include "FileIo.h"
#include "Maria.h"
#include "Memory.h"
#include "Paths.h"
#include "PngFixture.h"
#include "Region.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "TestSupport.h"
#include "Video.h"

namespace {

constexpr uint16_t SENTINEL = 0xF00F;

SDL_Surface* make565(int w, int h) { return SDL_CreateRGBSurface(0, w, h, 16, 0xF800, 0x07E0, 0x001F, 0); }

uint16_t& pixel(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

void fill(SDL_Surface* s, uint16_t value) {
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) pixel(s, x, y) = value;
}

uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Counts pixels of s that differ from expected(x, y) over w x h.
template <typename F>
int mismatches(SDL_Surface* s, int w, int h, F expected) {
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixel(s, x, y) != expected(x, y)) ++wrong;
  return wrong;
}

bool is_folder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A tiny plain cartridge: the states are tied to its digest.
void load_cartridge() {
  test::Bytes rom = test::makeRom(0x4000, 0xC000, {0x4C, 0x00, 0xC0});  // JMP $C000
  ASSERT_TRUE(session().console().cartridge.loadData(rom.data(), uint32_t(rom.size())));
  session().console().reset();
}

class SlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_set_startup_values();
    paths_set(dir.path(), ".");
    capture = make565(320, 240);
    preview = make565(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    for (int n = 0; n < SLOT_COUNT; ++n) {
      images[n] = make565(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
      kept_thumbnails[n] = session().slots[n].thumbnail;  // the session's own, if its program made them
      session().slots[n].thumbnail = images[n];
    }
    slots_use_surfaces(capture, preview);
    load_cartridge();  // before the picture: a reset clears the frame buffer
    for (int i = 0; i < 256; ++i) host_palette[i] = uint16_t((i * 257) ^ 0x5A3C);
    for (int r = 0; r < FRAME_BUFFER_ROWS; ++r)
      for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x)
        session().console().maria.frameBuffer[r][x] = uint8_t(r * 5 + x * 3);
  }
  void TearDown() override {
    paths_set(".", ".");
    slots_use_surfaces(nullptr, nullptr);
    for (int n = 0; n < SLOT_COUNT; ++n) {
      session().slots[n] = SaveSlot{};
      session().slots[n].thumbnail = kept_thumbnails[n];
      SDL_FreeSurface(images[n]);
    }
    SDL_FreeSurface(capture);
    SDL_FreeSurface(preview);
    settings_set_startup_values();
  }

  std::string save_file(const std::string& name) const { return dir.file("save/" + name); }

  test::TempDir dir;
  SDL_Surface* capture = nullptr;
  SDL_Surface* preview = nullptr;
  SDL_Surface* images[SLOT_COUNT] = {};
  SDL_Surface* kept_thumbnails[SLOT_COUNT] = {};
};

TEST_F(SlotsTest, GameNameComesFromTheFileNameOrASlotFileOfTheGame) {
  struct Case {
    const char* file;
    const char* game;
    // clang-format off
  } cases[] = {
      {"", "default"},
      {"/roms/", "default"},
      {"Game", "Game"},
      {"/roms/sub/Game", "Game"},
      {"/roms/sav_x_4", "x"},
      {"sav_x_9", "sav_x_9"},  // only slot digits 0 to 5 make a slot file name
      {"sav_x_5", "x"},
      {"SAV_Big_Name_0", "Big_Name"},
      {"sav_5", "sav_5"},  // no "_" after the prefix
      {"sav__3", "default"},
      {"sav_x_", "sav_x_"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(game_name_for(c.file), c.game) << '"' << c.file << '"';
  scan_slots("");
  EXPECT_EQ(session().game_name, "default");
}

TEST_F(SlotsTest, SavedSlotLoadsBackAndScanShowsItsPicture) {
  scan_slots("/roms/Game");
  uint8_t* ram = session().console().memory.base();
  for (int i = 0; i < 0x800; ++i) ram[0x2000 + i] = uint8_t(i * 13);
  ASSERT_FALSE(is_folder(dir.file("save")));

  ASSERT_TRUE(save_slot(2));
  // The picture saved; loading the state starts the frame buffer again.
  const FrameBuffer& frame_buffer = session().console().maria.frameBuffer;
  std::vector<uint8_t> saved_picture(&frame_buffer[0][0], &frame_buffer[0][0] + sizeof frame_buffer);
  EXPECT_TRUE(is_folder(dir.file("save")));  // created when missing
  EXPECT_TRUE(file_exists(save_file("sav_Game_2.sta")));
  EXPECT_TRUE(file_exists(save_file("sav_Game_2.png")));
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("save")))
    EXPECT_FALSE(FileIo::isOurTemporaryName(entry.path().filename().string())) << entry.path();
  EXPECT_TRUE(session().slots[2].used);
  EXPECT_TRUE(session().slots[2].thumbnail_present);

  for (int i = 0; i < 0x800; ++i) ram[0x2000 + i] = 0xEE;
  ASSERT_TRUE(load_slot(2));
  for (int i = 0; i < 0x800; ++i) ASSERT_EQ(ram[0x2000 + i], uint8_t(i * 13)) << i;

  // A fresh scan of the game finds slot 2 alone, with the picture of the
  // frame: pixel (x, y) of the thumbnail is picture pixel (5x/2, 224y/89).
  for (SDL_Surface* image : images) fill(image, SENTINEL);
  scan_slots("Other");
  EXPECT_FALSE(session().slots[2].used);
  scan_slots("/roms/Game");
  for (int n = 0; n < SLOT_COUNT; ++n) {
    EXPECT_EQ(session().slots[n].used, n == 2) << n;
    EXPECT_EQ(session().slots[n].thumbnail_present, n == 2) << n;
  }
  EXPECT_EQ(
      mismatches(images[2], THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT,
                 [&](int x, int y) {
                   const int row = FIRST_PICTURE_ROW + PICTURE_ROWS * y / 89;
                   return host_palette[saved_picture[size_t(row) * FRAME_BUFFER_COLUMNS + size_t(5 * x / 2)]];
                 }),
      0);

  ASSERT_TRUE(delete_slot(2));
  EXPECT_FALSE(file_exists(save_file("sav_Game_2.sta")));
  EXPECT_FALSE(file_exists(save_file("sav_Game_2.png")));
  EXPECT_FALSE(session().slots[2].used);
  EXPECT_FALSE(session().slots[2].thumbnail_present);
}

// A thumbnail shows what the screen shows: NTSC's 224 picture rows, or the
// middle 240 of PAL's 274 (FrameBuffer rows 27 to 266).
TEST_F(SlotsTest, ThumbnailIsTakenFromTheRowsTheScreenShows) {
  const struct {
    TvSystem system;
    int first_row, rows;
  } cases[] = {{TvSystem::Ntsc, 10, 224}, {TvSystem::Pal, 27, 240}};
  Console& console = session().console();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    console.region.reset(c.system);
    fill(images[0], SENTINEL);
    ASSERT_TRUE(make_thumbnail(images[0], dir.file("thumbnail.png").c_str()));
    EXPECT_EQ(
        mismatches(images[0], THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT,
                   [&](int x, int y) {
                     return host_palette[console.maria.frameBuffer[c.first_row + c.rows * y / 89][5 * x / 2]];
                   }),
        0);
  }
}

TEST_F(SlotsTest, UsedSlotWithoutAUsablePictureShowsNone) {
  scan_slots("Game");
  ASSERT_TRUE(save_slot(0));
  ASSERT_TRUE(save_slot(1));
  std::remove(save_file("sav_Game_0.png").c_str());
  SDL_Surface* large = make565(160, 100);
  ASSERT_TRUE(write_png(large, save_file("sav_Game_1.png").c_str()));
  SDL_FreeSurface(large);
  scan_slots("Game");
  EXPECT_TRUE(session().slots[0].used);
  EXPECT_FALSE(session().slots[0].thumbnail_present);
  EXPECT_TRUE(session().slots[1].used);
  EXPECT_FALSE(session().slots[1].thumbnail_present);  // too large for 128 x 89
}

TEST_F(SlotsTest, DeletingAnEmptySlotFailsAndLeavesItsFilesAlone) {
  scan_slots("Game");
  ASSERT_TRUE(ensure_folder(dir.file("save")));
  test::writeFile(save_file("sav_Game_3.png"), {1, 2, 3});
  EXPECT_FALSE(delete_slot(3));
  EXPECT_TRUE(file_exists(save_file("sav_Game_3.png")));
}

TEST_F(SlotsTest, DeletingSlotZeroRemovesItsPictureToo) {
  scan_slots("Game");
  ASSERT_TRUE(save_slot(0));
  ASSERT_TRUE(file_exists(save_file("sav_Game_0.png")));
  ASSERT_TRUE(delete_slot(0));
  EXPECT_FALSE(file_exists(save_file("sav_Game_0.sta")));
  EXPECT_FALSE(file_exists(save_file("sav_Game_0.png")));
}

TEST_F(SlotsTest, SlotNumbersOutsideZeroToFourFailAndTouchNothing) {
  scan_slots("Game");
  for (int n : {5, -1, 99}) {
    EXPECT_FALSE(save_slot(n)) << n;
    EXPECT_FALSE(load_slot(n)) << n;
    EXPECT_FALSE(delete_slot(n)) << n;
  }
  EXPECT_FALSE(is_folder(dir.file("save")));
}

TEST_F(SlotsTest, LoadingAMissingSlotFails) {
  scan_slots("Game");
  EXPECT_FALSE(load_slot(4));
}

TEST_F(SlotsTest, FailedWriteLeavesThePreviousStateAndPicture) {
  scan_slots("Game");
  ASSERT_TRUE(save_slot(1));
  const test::Bytes oldState = test::readFile(save_file("sav_Game_1.sta"));
  const test::Bytes oldPicture = test::readFile(save_file("sav_Game_1.png"));
  session().console().memory.base()[0x2000] ^= 0xFF;
  session().console().maria.frameBuffer[FIRST_PICTURE_ROW][0] ^= 0xFF;

  // The new state cannot be completed beside the old one (a full disk): the save fails.
  FileIo::injectWriteFailure("/sav_Game_1.sta", FileIo::FailureStage::Complete);
  EXPECT_FALSE(save_slot(1));
  EXPECT_EQ(test::readFile(save_file("sav_Game_1.sta")), oldState);
  EXPECT_EQ(test::readFile(save_file("sav_Game_1.png")), oldPicture);

  // The same for the picture: the state is saved, the old picture stays whole.
  FileIo::injectWriteFailure("/sav_Game_1.png", FileIo::FailureStage::Complete);
  EXPECT_TRUE(save_slot(1));  // a picture that cannot be written does not fail the save
  FileIo::injectWriteFailure("", FileIo::FailureStage::None);
  EXPECT_NE(test::readFile(save_file("sav_Game_1.sta")), oldState);
  EXPECT_EQ(test::readFile(save_file("sav_Game_1.png")), oldPicture);
  EXPECT_TRUE(session().slots[1].used);
  EXPECT_FALSE(session().slots[1].thumbnail_present);
}

TEST_F(SlotsTest, NameTooLongForItsPathsIsRefusedNotCut) {
  // "<home>/save/sav_<game>_0.sta" may be 255 characters at most.
  const size_t fits = PATH_MAX_LENGTH - dir.path().size() - std::strlen("/save/sav__0.sta");
  struct Case {
    size_t length;
    bool saved;
  } cases[] = {{fits, true}, {fits + 1, false}, {300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string name(c.length, 'g');
    scan_slots(name.c_str());
    ASSERT_EQ(session().game_name, name);
    EXPECT_EQ(save_slot(0), c.saved);
    EXPECT_EQ(file_exists(dir.file("save/sav_" + name + "_0.sta")), c.saved);
  }
  // Nothing was written under a shortened name either.
  build_thumbnail_list();
  EXPECT_EQ(session().thumbnail_list.size(), 1u);
}

// Screenshots never overwrite one another: the numbers go on past 9, and
// from the game's highest in the folder, whatever else lies there; each
// holds the console's picture of its moment, under the game's name.
TEST_F(SlotsTest, ScreenshotsAreNumberedOnFromTheHighestInTheFolder) {
  Console& console = session().console();
  scan_slots("./roms/Game");
  auto show = [&console](uint8_t value) {
    for (auto& row : console.maria.frameBuffer)
      for (uint8_t& b : row) b = value;
  };
  for (int k = 0; k < 11; ++k) {
    show(uint8_t(k + 1));
    ASSERT_TRUE(take_screenshot());
  }
  EXPECT_TRUE(is_folder(dir.file("scr")));  // created when missing
  for (int k = 0; k <= 10; ++k)
    EXPECT_TRUE(file_exists(dir.file("scr/Game_" + std::to_string(k) + ".png"))) << k;
  EXPECT_EQ(session().screenshot_number, 11);
  EXPECT_EQ(session().screenshot_file, "scr/Game_10.png");
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test::readRgbPng(dir.file("scr/Game_0.png"), w, h, rgb));
  const uint8_t* first = console.region.state.active_palette + 3 * 1;
  EXPECT_EQ(std::vector<uint8_t>(rgb.end() - 3, rgb.end()), std::vector<uint8_t>(first, first + 3))
      << "the first shot is still there";

  // A picture copied in meanwhile, and names that are no screenshots of this game's.
  for (const char* name : {"Game_41.png", "Game_99.txt", "Game_x.png", "Game_5000000000.png", "Game_2_60.png",
                           "Games_70.png", "Other_80.png"})
    test::writeFile(dir.file("scr/" + std::string(name)), {1});
  ASSERT_TRUE(take_screenshot());
  EXPECT_TRUE(file_exists(dir.file("scr/Game_42.png")));
  EXPECT_EQ(session().screenshot_number, 43);

  // Another game numbers its own from its highest.
  scan_slots("./roms/Other");
  EXPECT_EQ(session().screenshot_number, 81);
  scan_slots("./roms/New");
  EXPECT_EQ(session().screenshot_number, 0);
}

TEST_F(SlotsTest, ThumbnailListHoldsOneSavePicturePerGameIgnoringCase) {
  ASSERT_TRUE(ensure_folder(dir.file("save")));
  SDL_Surface* picture = make565(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  fill(picture, rgb565(255, 0, 0));
  for (const char* name : {"sav_Game_1.png", "sav_game_3.png", "sav_Other_0.PNG", "SAV_Upper_4.png",
                           "sav_x.png", ".sav_Hidden_1.png", "sav_Text_1.txt", "Game_1.png"})
    ASSERT_TRUE(write_png(picture, save_file(name).c_str())) << name;
  ASSERT_TRUE(ensure_folder(save_file("sav_Folder_2.png")));
  SDL_FreeSurface(picture);

  build_thumbnail_list();
  std::vector<std::string> games;
  for (const ThumbnailEntry& entry : session().thumbnail_list) games.push_back(entry.game);
  std::sort(games.begin(), games.end(),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(strcasecmp(games[0].c_str(), "game"), 0);
  EXPECT_EQ(games[1], "Other");
  EXPECT_EQ(games[2], "Upper");

  fill(preview, SENTINEL);
  EXPECT_TRUE(load_preview_thumbnail("/roms/other.a78"));
  EXPECT_EQ(pixel(preview, 0, 0), rgb565(255, 0, 0));
  fill(preview, SENTINEL);
  for (const char* file : {"/roms/Missing.a78", "/roms/.a78", "", "/roms/Folder.a78", "/roms/Text.a78"})
    EXPECT_FALSE(load_preview_thumbnail(file)) << file;
  EXPECT_EQ(pixel(preview, 0, 0), SENTINEL);

  build_thumbnail_list();
  EXPECT_EQ(session().thumbnail_list.size(), 3u);  // rebuilt, not added to
}

// PNG files written straight through libpng, in the forms read_png must expand.
enum class Form { Rgb8, Rgb16, Rgba8, Grey8, Grey1, Palette8, Rgb8Interlaced };

struct Rgb {
  uint8_t r, g, b;
};
Rgb colour_at(int x, int y) {
  return {uint8_t(x * 60 + 10), uint8_t(y * 80 + 20), uint8_t((x + y) * 30 + 5)};
}

constexpr int FORM_WIDTH = 4;
constexpr int FORM_HEIGHT = 3;

Rgb expected_colour(Form form, int x, int y) {
  Rgb c = colour_at(x, y);
  switch (form) {
    case Form::Grey8: return {c.r, c.r, c.r};
    case Form::Grey1: return (x + y) & 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    default: return c;
  }
}

void write_form(const std::string& path, Form form) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  int type = PNG_COLOR_TYPE_RGB, depth = 8;
  switch (form) {
    case Form::Rgb16: depth = 16; break;
    case Form::Rgba8: type = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case Form::Grey8: type = PNG_COLOR_TYPE_GRAY; break;
    case Form::Grey1:
      type = PNG_COLOR_TYPE_GRAY;
      depth = 1;
      break;
    case Form::Palette8: type = PNG_COLOR_TYPE_PALETTE; break;
    default: break;
  }
  png_set_IHDR(png, info, FORM_WIDTH, FORM_HEIGHT, depth, type,
               form == Form::Rgb8Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  if (form == Form::Palette8) {
    for (int i = 0; i < FORM_WIDTH * FORM_HEIGHT; ++i) {
      Rgb c = colour_at(i % FORM_WIDTH, i / FORM_WIDTH);
      palette.push_back({c.r, c.g, c.b});
    }
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
  }
  std::vector<std::vector<uint8_t>> rows(FORM_HEIGHT);
  for (int y = 0; y < FORM_HEIGHT; ++y) {
    std::vector<uint8_t>& row = rows[size_t(y)];
    if (form == Form::Grey1) row.assign(1, 0);
    for (int x = 0; x < FORM_WIDTH; ++x) {
      Rgb c = colour_at(x, y);
      switch (form) {
        case Form::Rgb16: row.insert(row.end(), {c.r, 0x55, c.g, 0xAA, c.b, 0x0F}); break;
        case Form::Rgba8: row.insert(row.end(), {c.r, c.g, c.b, 7}); break;
        case Form::Grey8: row.push_back(c.r); break;
        case Form::Grey1:
          if ((x + y) & 1) row[0] |= uint8_t(0x80 >> x);
          break;
        case Form::Palette8: row.push_back(uint8_t(x + y * FORM_WIDTH)); break;
        default: row.insert(row.end(), {c.r, c.g, c.b}); break;
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST_F(SlotsTest, ReadPngExpandsEveryFormToTheScreensColours) {
  const Form forms[] = {Form::Rgb8,  Form::Rgb16,    Form::Rgba8,         Form::Grey8,
                        Form::Grey1, Form::Palette8, Form::Rgb8Interlaced};
  for (Form form : forms) {
    SCOPED_TRACE(int(form));
    const std::string path = dir.file("form.png");
    write_form(path, form);
    fill(images[0], SENTINEL);
    ASSERT_TRUE(read_png(images[0], path.c_str()));
    EXPECT_EQ(mismatches(images[0], FORM_WIDTH, FORM_HEIGHT,
                         [form](int x, int y) {
                           Rgb c = expected_colour(form, x, y);
                           return rgb565(c.r, c.g, c.b);
                         }),
              0);
    EXPECT_EQ(pixel(images[0], FORM_WIDTH, 0), SENTINEL);
    EXPECT_EQ(pixel(images[0], 0, FORM_HEIGHT), SENTINEL);
  }
}

TEST_F(SlotsTest, ReadPngTakesPicturesUpToTheImageSizeIntoItsCorner) {
  struct Case {
    int w, h;
    bool read;
  } cases[] = {{64, 64, true}, {128, 89, true}, {160, 100, false}, {129, 89, false}, {128, 90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    SDL_Surface* source = make565(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) pixel(source, x, y) = uint16_t(x * 300 + y * 7);
    const std::string path = dir.file("size.png");
    ASSERT_TRUE(write_png(source, path.c_str()));
    fill(images[0], SENTINEL);
    EXPECT_EQ(read_png(images[0], path.c_str()), c.read);
    EXPECT_EQ(mismatches(images[0], THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT,
                         [&](int x, int y) {
                           return c.read && x < c.w && y < c.h ? uint16_t(x * 300 + y * 7) : SENTINEL;
                         }),
              0);
    SDL_FreeSurface(source);
  }
}

void put32(test::Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void put_chunk(test::Bytes& out, const char* type, const test::Bytes& data) {
  put32(out, uint32_t(data.size()));
  test::Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

TEST_F(SlotsTest, ReadPngRefusesDamagedOrHugePicturesAndLeavesTheImage) {
  // A valid picture of noise, to cut short.
  SDL_Surface* noise = make565(64, 64);
  uint32_t seed = 12345;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pixel(noise, x, y) = uint16_t((seed = seed * 1103515245 + 12345) >> 16);
  ASSERT_TRUE(write_png(noise, dir.file("noise.png").c_str()));
  SDL_FreeSurface(noise);
  test::Bytes whole = test::readFile(dir.file("noise.png"));
  test::Bytes truncated(whole.begin(), whole.begin() + whole.size() / 2);

  // A well-formed header that claims 10000 x 10000 pixels, and nothing more.
  test::Bytes huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  test::Bytes header;
  put32(header, 10000);
  put32(header, 10000);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  put_chunk(huge, "IHDR", header);
  put_chunk(huge, "IEND", {});

  test::Bytes signatureOnly(whole.begin(), whole.begin() + 8);
  struct Case {
    const char* name;
    test::Bytes bytes;
  } cases[] = {
      {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
      {"empty", {}},
      {"signature only", signatureOnly},
      {"truncated", truncated},
      {"huge", huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("bad.png");
    test::writeFile(path, c.bytes);
    fill(images[0], SENTINEL);
    EXPECT_FALSE(read_png(images[0], path.c_str()));
    EXPECT_EQ(mismatches(images[0], THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, [](int, int) { return SENTINEL; }), 0);
  }
  EXPECT_FALSE(read_png(images[0], dir.file("missing.png").c_str()));
}

}  // namespace
