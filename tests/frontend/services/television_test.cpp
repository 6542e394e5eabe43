// The front end follows the console's television system: a PAL console is
// paced at 50 frames a second, drawn in its own palette over the whole screen
// and heard from its own sound rate; the game's Region setting picks the
// console, and a change of it starts the game again on the other one.
#include "Television.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Audio.h"
#include "Picture.h"
#include "PlayedGame.h"
#include "Region.h"
#include "Session.h"
#include "Settings.h"

namespace {

constexpr uint8_t BACKGROUND = 0x1A;  // the colour pal.a78 fills its picture with

uint16_t pixel(const SDL_Surface* surface, int x, int y) {
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                           y * surface->pitch)[x];
}

uint16_t screen_colour(const uint8_t* palette, uint8_t colour) {
  const uint8_t* rgb = palette + 3 * colour;
  return uint16_t(screen_map_rgb(rgb[0], rgb[1], rgb[2]));
}

// The screen rows, top to bottom, that show the picture's background colour
// in this palette; -1 for either when some row in between does not.
struct Band {
  int first = -1, last = -1;
};
Band background_band(const uint8_t* palette) {
  const SDL_Surface* screen = ui_screen();
  const uint16_t colour = screen_colour(palette, BACKGROUND);
  Band band;
  for (int y = 0; y < screen->h; ++y) {
    bool all = true;
    for (int x = 0; x < 320 && all; x += 7) all = pixel(screen, x, y) == colour;
    if (!all) continue;
    if (band.first < 0) band.first = y;
    if (band.last >= 0 && band.last != y - 1) return Band{};
    band.last = y;
  }
  return band;
}

// Microseconds of the fake clock that count frames of play take.
uint64_t time_of_frames(int count) {
  const uint64_t start = test::FakeClock::microseconds();
  test::playFrames(count);
  return test::FakeClock::microseconds() - start;
}

class TelevisionTest : public ::testing::Test {
 protected:
  void SetUp() override { test::startProgram(); }
  void TearDown() override { test::stopProgram(); }

  test::FrontEndHome home;
};

// What the player sees and hears of a console.
struct ConsoleSeen {
  TvSystem system;
  uint16_t frames_per_second;
  int32_t sound_rate;
  const uint8_t* palette;
  Band band;  // the screen rows the picture covers
};
const ConsoleSeen NTSC = {TvSystem::Ntsc, 60, 31440, Region::default_palette, {8, 231}};
const ConsoleSeen PAL = {TvSystem::Pal, 50, 31300, Region::pal_palette, {0, 239}};

// pal_filled: the game is pal.a78, whose picture is all background.
void expect_console(const ConsoleSeen& console, bool pal_filled) {
  EXPECT_EQ(session().console().region.state.system, console.system);
  EXPECT_EQ(audio_stats().source_rate, console.sound_rate);
  // Fifty frames at the console's rate, to within the limiter's polling.
  const double expected = 50.0 * 1e6 / console.frames_per_second;
  EXPECT_NEAR(double(time_of_frames(50)), expected, 1000.0);
  EXPECT_EQ(host_palette[BACKGROUND], screen_colour(console.palette, BACKGROUND));
  if (!pal_filled) return;
  const Band band = background_band(console.palette);
  EXPECT_EQ(band.first, console.band.first);
  EXPECT_EQ(band.last, console.band.last);
}

// The setting as the game's file has it (none: no file), and the console it gives.
TEST_F(TelevisionTest, TheCartridgeOrTheGamesSettingPicksTheConsoleThePlayerSees) {
  const struct {
    const char* cartridge;
    const char* settings_file;
    const ConsoleSeen& console;
  } cases[] = {
      {"pal.a78", nullptr, PAL},              // the TV byte
      {"pal.a78", "atari_region=0\n", PAL},   // auto: the TV byte
      {"pal.a78", "atari_region=1\n", NTSC},  // the setting over the TV byte
      {"buttons.a78", nullptr, NTSC},
      {"buttons.a78", "atari_region=2\n", PAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cartridge) + " " + (c.settings_file ? c.settings_file : "no file"));
    const std::string stem = std::string(c.cartridge).substr(0, std::string(c.cartridge).find('.'));
    std::filesystem::remove("./set/" + stem + ".set");
    if (c.settings_file)
      test::writeFile("./set/" + stem + ".set",
                      test::Bytes(c.settings_file, c.settings_file + std::strlen(c.settings_file)));
    ASSERT_FALSE(test::playGame(c.cartridge).empty());
    test::playFrames(10);  // the limiter settles on the console's rate
    expect_console(c.console, c.cartridge == std::string("pal.a78"));
  }
}

// The Region row changed during play (as the settings menu applies it): the
// game starts again on the other console; the console already running again
// changes nothing.
TEST_F(TelevisionTest, ChangingTheRegionStartsTheGameAgainOnTheOtherConsole) {
  ASSERT_FALSE(test::playGame("pal.a78").empty());
  test::playFrames(20);
  const struct {
    RegionChoice setting;
    bool power_cycle;
    const ConsoleSeen& console;
  } steps[] = {
      {RegionChoice::Ntsc, true, NTSC},
      {RegionChoice::Auto, true, PAL},  // the TV byte
      {RegionChoice::Pal, false, PAL},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(int(step.setting));
    session().settings.region = int32_t(step.setting);
    const uint8_t before = session().console().state.frame_counter;
    test::playFrames(1);
    EXPECT_EQ(session().console().state.frame_counter,
              step.power_cycle ? 1 : (before + 1) % step.console.frames_per_second);
    test::playFrames(9);
    expect_console(step.console, true);
  }
}

}  // namespace
