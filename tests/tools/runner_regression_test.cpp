// The runner as a regression tool: picture hashes, recorded input, traces and
// the television system, on the default cartridge (its sprite follows the
// joystick, so input shows in the picture).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "Runner.h"
#include "RunnerOptions.h"
#include "TestSupport.h"

#ifndef KORVAXEON_HOME_DIR
#error "carts/CMakeLists.txt defines where the default cartridge is staged"
#endif

namespace {

const std::string DEFAULT_CART = std::string(KORVAXEON_HOME_DIR) + "/default.a78";

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string contents(FILE* stream) {
  std::string text;
  std::rewind(stream);
  for (int c; (c = std::fgetc(stream)) != EOF;) text += char(c);
  std::fclose(stream);
  return text;
}

Outcome runRunner(std::vector<std::string> args) {
  args.insert(args.begin(), "korvaxeon-run");
  args.push_back(DEFAULT_CART);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  Outcome run;
  run.exitCode = runner::runCommandLine(test::console(), int(argv.size()), argv.data(), out, err);
  run.out = contents(out);
  run.err = contents(err);
  return run;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

// "N HASH": the frame number and 16 lowercase hex digits.
bool isHashLine(const std::string& line, unsigned frame) {
  unsigned number = 0;
  char hash[17] = {};
  int end = 0;
  return std::sscanf(line.c_str(), "%u %16[0-9a-f]%n", &number, hash, &end) == 2 && number == frame &&
         std::string(hash).size() == 16 && size_t(end) == line.size();
}

// frame, line, clock, then address, bytes and disassembly, then the registers.
struct TraceLine {
  unsigned frame = 0, line = 0, clock = 0;
  std::string address;
};
bool parseTraceLine(const std::string& text, TraceLine& traced) {
  char address[5] = {};
  int end = 0;
  if (std::sscanf(text.c_str(), "%u %u %u %4[0-9A-F]%n", &traced.frame, &traced.line, &traced.clock, address,
                  &end) != 4 ||
      text.compare(size_t(end), 2, "  ") != 0)
    return false;
  traced.address = address;
  const size_t registers = text.rfind("  A=");
  unsigned a, x, y, p, s;
  int last = 0;
  return registers != std::string::npos && registers > size_t(end) + 2 &&
         std::sscanf(text.c_str() + registers, "  A=%2X X=%2X Y=%2X P=%2X S=%2X%n", &a, &x, &y, &p, &s,
                     &last) == 5 &&
         registers + size_t(last) == text.size();
}

std::string printedHash(const Outcome& run) {
  const size_t at = run.out.find("frame-hash=");
  return at == std::string::npos ? "" : run.out.substr(at + 11, 16);
}

TEST(RunnerRegression, FrameHashesFollowThePicture) {
  test::TempDir dir;
  const std::string hashes = dir.file("h.txt");
  const Outcome still = runRunner({"--frames", "40", "--frame-hash", "--frame-hashes", hashes});
  ASSERT_EQ(still.exitCode, runner::EXIT_OK) << still.err;
  const test::Bytes written = test::readFile(hashes);
  const std::vector<std::string> perFrame = lines(std::string(written.begin(), written.end()));
  ASSERT_EQ(perFrame.size(), 40u);
  for (size_t i = 0; i < perFrame.size(); ++i)
    EXPECT_TRUE(isHashLine(perFrame[i], unsigned(i + 1))) << perFrame[i];
  EXPECT_EQ(perFrame.back().substr(3), printedHash(still)) << still.out;

  EXPECT_EQ(printedHash(runRunner({"--frames", "40", "--frame-hash"})), printedHash(still))
      << "the same run, the same picture";
  const Outcome moved = runRunner({"--frames", "40", "--frame-hash", "--press", "J1_RIGHT@1-40"});
  EXPECT_NE(printedHash(moved), printedHash(still)) << "the sprite moved";
}

TEST(RunnerRegression, InputFileReplaysFrameForFrame) {
  test::TempDir dir;
  const std::string input = dir.file("input.txt");
  std::string recording;
  for (int frame = 1; frame <= 30; ++frame)
    recording += frame <= 20 ? "J1_RIGHT\n" : frame == 25 ? "J1_DOWN J1_FIRE1\n" : "-\n";
  test::writeFile(input, test::Bytes(recording.begin(), recording.end()));

  const Outcome replayed = runRunner({"--input", input, "--frame-hash"});
  ASSERT_EQ(replayed.exitCode, runner::EXIT_OK) << replayed.err;
  EXPECT_EQ(replayed.out.rfind("frames=30 ", 0), 0u) << "the recording sets the frame count";
  const Outcome pressed = runRunner({"--frames", "30", "--frame-hash", "--press", "J1_RIGHT@1-20", "--press",
                                     "J1_DOWN@25-25", "--press", "J1_FIRE1@25-25"});
  EXPECT_EQ(printedHash(replayed), printedHash(pressed));
  // Past its end the recording holds nothing.
  EXPECT_EQ(printedHash(runRunner({"--input", input, "--frames", "35", "--frame-hash"})),
            printedHash(runRunner({"--frames", "35", "--frame-hash", "--press", "J1_RIGHT@1-20", "--press",
                                   "J1_DOWN@25-25", "--press", "J1_FIRE1@25-25"})));

  struct Bad {
    std::string content;
    std::string message;
  };
  const Bad bads[] = {{"J1_RIGHT\nJ1_SIDEWAYS\n", "line 2: unknown input J1_SIDEWAYS"},
                      {"J1_RIGHT@1-2\n", "line 1: unknown input J1_RIGHT@1-2"}};
  for (const Bad& bad : bads) {
    test::writeFile(input, test::Bytes(bad.content.begin(), bad.content.end()));
    const Outcome run = runRunner({"--input", input});
    EXPECT_EQ(run.exitCode, runner::EXIT_LOAD_FAILED);
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
  }
  const Outcome missing = runRunner({"--input", dir.file("none.txt")});
  EXPECT_EQ(missing.exitCode, runner::EXIT_LOAD_FAILED);
}

TEST(RunnerRegression, TraceWritesOneLinePerInstruction) {
  test::TempDir dir;
  const std::string trace = dir.file("trace.txt");
  ASSERT_EQ(runRunner({"--frames", "2", "--trace", trace}).exitCode, runner::EXIT_OK);
  const test::Bytes bytes = test::readFile(trace);
  const std::vector<std::string> traced = lines(std::string(bytes.begin(), bytes.end()));
  ASSERT_GT(traced.size(), 2000u);
  TraceLine first;
  ASSERT_TRUE(parseTraceLine(traced.front(), first)) << traced.front();
  EXPECT_EQ(first.frame, 1u);
  EXPECT_EQ(first.address, "8000") << "the first instruction is the reset vector's";
  for (const std::string& line : traced) {
    TraceLine parsed;
    ASSERT_TRUE(parseTraceLine(line, parsed)) << line;
    ASSERT_TRUE(parsed.frame == 1 || parsed.frame == 2) << line;
    ASSERT_LE(parsed.line, 262u) << line;
    ASSERT_LT(parsed.clock, 456u) << line;
  }
  EXPECT_EQ(traced.back().substr(0, 2), "2 ");
}

TEST(RunnerRegression, RegionOptionIsNtscOrPal) {
  Console& console = test::console();
  struct Case {
    const char* value;
    bool valid;
    RegionChoice region;
  };
  const Case cases[] = {{"ntsc", true, RegionChoice::Ntsc},
                        {"pal", true, RegionChoice::Pal},
                        {"PAL", false, RegionChoice::Auto},
                        {"secam", false, RegionChoice::Auto}};
  for (const Case& c : cases) {
    const char* argv[] = {"korvaxeon-run", "--region", c.value, "game.a78"};
    runner::Options options;
    std::string error;
    EXPECT_EQ(runner::parseOptions(4, argv, options, error), c.valid) << c.value;
    EXPECT_EQ(options.region, c.region) << c.value;
  }
  const Outcome pal = runRunner({"--frames", "3", "--region", "pal"});
  ASSERT_EQ(pal.exitCode, runner::EXIT_OK) << pal.err;
  EXPECT_EQ(console.region.state.system, TvSystem::Pal);
  ASSERT_EQ(runRunner({"--frames", "3"}).exitCode, runner::EXIT_OK);
  EXPECT_EQ(console.region.state.system, TvSystem::Ntsc) << "each run starts from the cartridge's own system";
}

}  // namespace
