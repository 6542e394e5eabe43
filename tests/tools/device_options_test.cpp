// The runner's device options: what each accepts, what it refuses, and the
// port input a frame gets from them.
#include <gtest/gtest.h>

#include <vector>

#include "Console.h"
#include "RunnerOptions.h"
#include "TestSupport.h"

namespace {

bool parse(std::vector<const char*> args, runner::Options& options, std::string& error) {
  args.insert(args.begin(), "korvaxeon-run");
  args.push_back("game.a78");
  return runner::parseOptions(int(args.size()), args.data(), options, error);
}

TEST(DeviceOptions, ChoicesAndHoldsBecomeEachFramesPortInput) {
  Console& console = test::console();
  runner::Options options;
  std::string error;
  ASSERT_TRUE(parse({"--port1", "Light gun", "--port2", "AUTO", "--paddle", "3=200@2-4", "--mouse",
                     "2=-5,7@1-9", "--mouse", "2=1,1@3-3", "--keypad", "1=#@3-3", "--keypad", "1=1@3-3",
                     "--gun", "319,273@1-1", "--savekey", "x.eep"},
                    options, error))
      << error;
  EXPECT_EQ(options.devices.choice[0], uint8_t(Controller::LightGun));
  EXPECT_EQ(options.devices.choice[1], Ports::AUTO);
  EXPECT_EQ(options.devices.saveKeyFile, "x.eep");

  runner::feedDevices(console, options.devices, 3);
  const PortState& left = console.ports.state.port[0];
  const PortState& right = console.ports.state.port[1];
  EXPECT_EQ(right.input.paddle[1], 200);
  EXPECT_EQ(right.input.motion_x, -4) << "holds of one frame add up";
  EXPECT_EQ(right.input.motion_y, 8);
  EXPECT_EQ(left.input.keypad, (1u << 11) | 1u);
  EXPECT_EQ(left.input.gun_x, -1) << "the aim held only in frame 1";
  runner::feedDevices(console, options.devices, 1);
  EXPECT_EQ(left.input.gun_x, 319);
  EXPECT_EQ(right.input.gun_y, 273);
  EXPECT_EQ(right.input.paddle[1], 0);
  runner::feedDevices(console, options.devices, 10);
  EXPECT_EQ(right.input.motion_x, 0);
}

// Many holds of one frame add up to more than a frame's motion can carry:
// the sum stays at the end of the range in the holds' direction (16-bit
// wrapping turned 33 steps of 1000 into a move the other way).
TEST(DeviceOptions, HoldsAddingUpPastTheRangeStayAtItsEnd) {
  struct Case {
    int holds;
    const char* hold;
    int16_t x, y;
  };
  const Case cases[] = {
      {32, "1=1000,-1000@1-1", 32000, -32000},   // the last sum that fits
      {33, "1=1000,-1000@1-1", 32767, -32768},   // one more, at the ends
      {200, "1=-1000,1000@1-1", -32768, 32767},  // far past
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.holds) + " x " + c.hold);
    std::vector<const char*> args;
    for (int i = 0; i < c.holds; ++i) args.insert(args.end(), {"--mouse", c.hold});
    runner::Options options;
    std::string error;
    ASSERT_TRUE(parse(args, options, error)) << error;
    Console& console = test::console();
    runner::feedDevices(console, options.devices, 1);
    EXPECT_EQ(console.ports.state.port[0].input.motion_x, c.x);
    EXPECT_EQ(console.ports.state.port[0].input.motion_y, c.y);
  }
}

TEST(DeviceOptions, BadValuesAreRefusedWithTheirFlag) {
  const std::vector<std::vector<const char*>> bad = {
      {"--port1", "gamepad"},   {"--port2", "13"},           {"--port1"},
      {"--paddle", "4=10@1-2"}, {"--paddle", "0=256@1-2"},   {"--paddle", "0=10"},
      {"--paddle", "0=10@3-2"}, {"--paddle", "0=1x@1-2"},    {"--mouse", "3=1,1@1-2"},
      {"--mouse", "1=1@1-2"},   {"--mouse", "1=5000,0@1-2"}, {"--keypad", "1=A@1-2"},
      {"--keypad", "1=12@1-2"}, {"--gun", "320,0@1-2"},      {"--gun", "0,294@1-2"},
      {"--gun", "-1,5@1-2"},    {"--savekey", ""},
  };
  for (const std::vector<const char*>& args : bad) {
    runner::Options options;
    std::string error;
    EXPECT_FALSE(parse(args, options, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(error.find(args[0] + 2), std::string::npos) << error;
  }
}

}  // namespace
