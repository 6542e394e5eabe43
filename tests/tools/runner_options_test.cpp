#include <gtest/gtest.h>

#include <vector>

#include "Riot.h"
#include "RunnerOptions.h"

namespace {

// Takes the list by value so it can put the program's name in front, where argv[0] belongs.
bool parse(std::vector<const char*> args, runner::Options& options, std::string& error) {
  args.insert(args.begin(), "korvaxeon-run");
  return runner::parseOptions(int(args.size()), args.data(), options, error);
}

TEST(RunnerOptions, ReadsEveryOption) {
  runner::Options options;
  std::string error;
  ASSERT_TRUE(parse({"--bios",       "b.rom",        "--db",    "k.dat",     "--frames",     "300",
                     "--press",      "J1_FIRE1@2-5", "--press", "RDIFF@1-1", "--load-state", "in.sta",
                     "--save-state", "out.sta",      "--png",   "p.png",     "--frame-dump", "f.raw",
                     "--wav",        "s.wav",        "--bench", "--log",     "game.a78"},
                    options, error))
      << error;
  EXPECT_EQ(options.cartridge, "game.a78");
  EXPECT_EQ(options.bios, "b.rom");
  EXPECT_EQ(options.database, "k.dat");
  EXPECT_EQ(options.frames, 300u);
  ASSERT_EQ(options.presses.size(), 2u);
  EXPECT_EQ(options.presses[0].key, J1_FIRE1);
  EXPECT_EQ(options.presses[0].first, 2u);
  EXPECT_EQ(options.presses[0].last, 5u);
  EXPECT_EQ(options.presses[1].key, RIGHT_DIFFICULTY);
  EXPECT_EQ(options.loadState, "in.sta");
  EXPECT_EQ(options.saveState, "out.sta");
  EXPECT_EQ(options.png, "p.png");
  EXPECT_EQ(options.frameDump, "f.raw");
  EXPECT_EQ(options.wav, "s.wav");
  EXPECT_TRUE(options.bench);
  EXPECT_TRUE(options.log);
}

TEST(RunnerOptions, DefaultsToSixtyFrames) {
  runner::Options options;
  std::string error;
  ASSERT_TRUE(parse({"game.a78"}, options, error));
  EXPECT_EQ(options.frames, 60u);
  EXPECT_TRUE(options.presses.empty());
}

TEST(RunnerOptions, RejectsBadUsage) {
  // Frame numbers start at 1 and a range may not run backwards, so "@0-2" and "@5-2" fail;
  // 99999999999 does not fit in 32 bits.
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"a.a78", "b.a78"},
      {"--frames", "0", "a.a78"},
      {"--frames", "-3", "a.a78"},
      {"--frames", "12x", "a.a78"},
      {"--frames", "99999999999", "a.a78"},
      {"--frames"},
      {"--press", "J1_FIRE3@1-2", "a.a78"},
      {"--press", "J1_FIRE1@5-2", "a.a78"},
      {"--press", "J1_FIRE1@0-2", "a.a78"},
      {"--press", "J1_FIRE1", "a.a78"},
      {"--press", "J1_FIRE1@3", "a.a78"},
      {"--turbo", "a.a78"},
      {"--png", "", "a.a78"},
  };
  for (const auto& args : cases) {
    runner::Options options;
    std::string error;
    EXPECT_FALSE(parse(args, options, error)) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(error.empty());
  }
}

TEST(RunnerOptions, KeyNamesCoverEveryConsoleInput) {
  for (int key = 0; key < MACHINE_KEY_COUNT; ++key) {
    std::string name = MACHINE_KEY_NAMES[key];
    for (char& c : name)
      if (c == ' ') c = '_';
    // Starts away from 0, so a parser that succeeds without storing anything fails at key 0.
    uint8_t parsed = 0xFF;
    EXPECT_TRUE(runner::parseKeyName(name, parsed)) << name;
    EXPECT_EQ(parsed, key) << name;
  }
}

}  // namespace
