// The clock register values, the clock's bookkeeping, the volume limits, and
// that a desktop build never reaches for the hardware.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>

#include "Platform.h"
#include "TestSupport.h"

namespace {

struct ClockCase {
  uint32_t mhz;
  uint32_t pll;
  uint32_t divider;
  uint16_t refresh;
};
// clang-format off
const ClockCase CLOCK_CASES[] = {
    {200, 0x0F800120, 1, 49},
    {300, 0x18000120, 2, 82},
    {336, 0x1B000120, 2, 123},
    {400, 0x20000120, 3, 123},
    {430, 0x22800120, 3, 123},
};
// clang-format on

TEST(ClockRegisters, ValuesForEachClock) {
  for (const ClockCase& c : CLOCK_CASES) {
    SCOPED_TRACE(c.mhz);
    ClockRegisters values = clock_registers_for(c.mhz * 1000000u);
    EXPECT_EQ(values.pll, c.pll);
    EXPECT_EQ(values.divider, c.divider);
    EXPECT_EQ(values.refresh, c.refresh);
    EXPECT_EQ(values.control, 0x40022220u);
  }
}

TEST(ClockRegisters, WrittenAtTheirOffsets) {
  alignas(4) uint8_t clock[0x80];
  alignas(4) uint8_t memory[0x90];
  std::memset(clock, 0xEE, sizeof clock);
  std::memset(memory, 0xEE, sizeof memory);
  clock_write_registers(clock, memory, clock_registers_for(336000000u));
  auto word = [](const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  };
  auto half = [](const uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  };
  EXPECT_EQ(word(clock + 0x6C), 2u);
  EXPECT_EQ(word(clock + 0x00), 0x40022220u);
  EXPECT_EQ(word(clock + 0x10), 0x1B000120u);
  EXPECT_EQ(half(memory + 0x8C), 123);
  EXPECT_EQ(half(memory + 0x88), 123);
  // Nothing else is touched: the 16-bit refresh writes leave their neighbours alone.
  int touched_clock = 0, touched_memory = 0;
  for (uint8_t b : clock) touched_clock += b != 0xEE;
  for (uint8_t b : memory) touched_memory += b != 0xEE;
  EXPECT_LE(touched_clock, 12);
  EXPECT_EQ(memory[0x8E], 0xEE);
  EXPECT_EQ(memory[0x8A], 0xEE);
  EXPECT_LE(touched_memory, 4);
}

TEST(Clock, SetIgnoresOutOfRangeAndRepeatedClocks) {
  clock_set_mhz(200);
  ASSERT_EQ(clock_current_mhz(), 200);
  struct Step {
    int32_t mhz;
    int32_t current;
    bool programs;
  };
  const Step steps[] = {
      {200, 200, false}, {199, 200, false}, {431, 200, false}, {-300, 200, false}, {INT32_MAX, 200, false},
      {300, 300, true},  {300, 300, false}, {430, 430, true},  {200, 200, true},   {200, 200, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.mhz);
    uint32_t before = clock_program_count();
    clock_set_mhz(step.mhz);
    EXPECT_EQ(clock_current_mhz(), step.current);
    EXPECT_EQ(clock_program_count() - before, step.programs ? 1u : 0u);
  }
}

bool fd_points_at(const char* target) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return false;
  bool found = false;
  while (dirent* entry = readdir(fds)) {
    char link[PATH_MAX] = {};
    std::string path = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n > 0 && std::strcmp(link, target) == 0) found = true;
  }
  closedir(fds);
  return found;
}

bool mapped_from(const char* target) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(target) != std::string::npos) return true;
  return false;
}

TEST(Clock, DesktopBuildNeverOpensDevMem) {
  if (platform_drives_hardware()) GTEST_SKIP() << "the handheld build";
  clock_open();
  clock_set_mhz(300);
  clock_set_mhz(400);
  EXPECT_FALSE(fd_points_at("/dev/mem"));
  EXPECT_FALSE(mapped_from("/dev/mem"));
  EXPECT_EQ(clock_current_mhz(), 400) << "the value is still recorded";
  clock_set_mhz(200);
}

TEST(ClockDeathTest, CloseReturnsTo200MHz) {
  // clock_close ends every stdio stream, as the exit hook it belongs to does.
  EXPECT_EXIT(
      {
        clock_set_mhz(350);
        uint32_t before = clock_program_count();
        clock_close();
        bool ok = clock_current_mhz() == 200 && clock_program_count() == before + 1;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        clock_set_mhz(200);
        uint32_t before = clock_program_count();
        clock_close();
        _exit(clock_program_count() == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

class VolumeTest : public ::testing::Test {
 protected:
  // The requests go to a plain file here: they fail as on a machine without
  // the mixer, and never change a real one.
  void SetUp() override {
    mixer_ = dir_.file("mixer");
    test::writeFile(mixer_, {});
    platform_set_mixer_path(mixer_.c_str());
  }
  void TearDown() override {
    platform_set_mixer_path(nullptr);
    volume_set_level(VOLUME_START);
  }
  test::TempDir dir_;
  std::string mixer_;
};

TEST_F(VolumeTest, StepsOfTwoWithinZeroAndHundred) {
  EXPECT_EQ(volume_get(), 50);
  struct Step {
    int32_t from;
    bool up;
    int32_t to;
  };
  const Step steps[] = {{50, true, 52}, {50, false, 48}, {99, true, 100}, {100, true, 100},
                        {1, false, 0},  {0, false, 0},   {0, true, 2}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.from);
    volume_set_level(step.from);
    if (step.up)
      volume_up();
    else
      volume_down();
    EXPECT_EQ(volume_get(), step.to);
  }
}

TEST_F(VolumeTest, OnlyTheHandheldAsksTheMixer) {
  const uint32_t before = volume_mixer_requests();
  volume_up();
  volume_down();
  volume_up();
  EXPECT_EQ(volume_mixer_requests() - before, platform_drives_hardware() ? 3u : 0u);
}

TEST_F(VolumeTest, AMissingOrRefusingMixerKeepsTheLevel) {
  volume_set_level(40);
  volume_up();
  EXPECT_EQ(volume_get(), 42) << "the request on a plain file fails";
  EXPECT_TRUE(test::readFile(mixer_).empty());
  platform_set_mixer_path(dir_.file("absent").c_str());
  volume_down();
  EXPECT_EQ(volume_get(), 40);
}

}  // namespace
