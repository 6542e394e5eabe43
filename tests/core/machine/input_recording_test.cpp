#include "InputRecording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

MachineInput held(std::initializer_list<MachineKey> keys) {
  MachineInput input{};
  for (MachineKey key : keys) input[key] = 1;
  return input;
}

std::string text(const test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(InputRecording, LinesNameTheHeldInputs) {
  struct Case {
    MachineInput input;
    std::string line;
  };
  MachineInput all{};
  all.fill(1);
  const Case cases[] = {
      {held({}), "-"},
      {held({J1_RIGHT}), "J1_RIGHT"},
      {held({J1_FIRE1, J1_RIGHT, RIGHT_DIFFICULTY}), "J1_RIGHT J1_FIRE1 RDIFF"},
      {all,
       "J1_RIGHT J1_LEFT J1_DOWN J1_UP J1_FIRE1 J1_FIRE2 J2_RIGHT J2_LEFT J2_DOWN J2_UP J2_FIRE1 J2_FIRE2 "
       "RESET SELECT PAUSE LDIFF RDIFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputRecording::formatLine(c.input), c.line);
    MachineInput parsed;
    std::string error;
    ASSERT_TRUE(InputRecording::parseLine(c.line, parsed, error)) << c.line << ": " << error;
    EXPECT_EQ(parsed, c.input) << c.line;
  }
}

TEST(InputRecording, ParsingIsLenientOnSpacingOnly) {
  struct Case {
    std::string line;
    bool ok;
    MachineInput input;
  };
  const Case cases[] = {
      {"", true, held({})},
      {"  J2_UP   PAUSE ", true, held({J2_UP, CONSOLE_PAUSE})},
      {"J1_UP J1_UP", true, held({J1_UP})},
      {"j1_up", false, held({})},
      {"J1_UP,J1_DOWN", false, held({})},
      {"J1_UP -", true, held({J1_UP})},
  };
  for (const Case& c : cases) {
    MachineInput parsed = held({J2_FIRE2});  // cleared by every parse
    std::string error;
    EXPECT_EQ(InputRecording::parseLine(c.line, parsed, error), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(parsed, c.input) << c.line;
    } else {
      EXPECT_EQ(error.rfind("unknown input ", 0), 0u) << error;
    }
  }
}

TEST(InputRecording, RecorderReplacesTheFileOnlyWhenStopped) {
  test::TempDir dir;
  const std::string path = dir.file("game.inp");
  test::writeFile(path, test::Bytes{'o', 'l', 'd', '\n'});

  InputRecording::Recorder recorder;
  ASSERT_TRUE(recorder.start(path));
  EXPECT_TRUE(recorder.recording());
  const std::vector<MachineInput> frames = {held({J1_LEFT}), held({}), held({J1_LEFT, J1_FIRE2})};
  for (const MachineInput& input : frames) recorder.record(input);
  EXPECT_EQ(text(test::readFile(path)), "old\n") << "the old file stays until the recording ends";
  ASSERT_TRUE(recorder.stop());
  EXPECT_FALSE(recorder.recording());
  EXPECT_EQ(text(test::readFile(path)), "J1_LEFT\n-\nJ1_LEFT J1_FIRE2\n");

  std::vector<MachineInput> loaded;
  std::string error;
  ASSERT_TRUE(InputRecording::load(path, loaded, error)) << error;
  EXPECT_EQ(loaded, frames);

  // A recording thrown away leaves the last one, and no temporary beside it.
  ASSERT_TRUE(recorder.start(path));
  recorder.record(held({J2_DOWN}));
  recorder.discard();
  EXPECT_FALSE(recorder.stop());
  EXPECT_EQ(text(test::readFile(path)), "J1_LEFT\n-\nJ1_LEFT J1_FIRE2\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(recorder.start(dir.file("no/such/folder/x.inp")));
}

TEST(InputRecording, LoadNamesTheBadLine) {
  test::TempDir dir;
  const std::string path = dir.file("bad.inp");
  test::writeFile(path, test::Bytes{'J', '1', '_', 'U', 'P', '\r', '\n', '\n', 'U', 'P', '\n'});
  std::vector<MachineInput> frames(3);
  std::string error;
  EXPECT_FALSE(InputRecording::load(path, frames, error));
  EXPECT_EQ(error, "line 3: unknown input UP");
  EXPECT_TRUE(frames.empty());
  EXPECT_FALSE(InputRecording::load(dir.file("missing.inp"), frames, error));
}

}  // namespace

// The reader takes a recording a line at a time, across its read buffer's
// seams, with or without a last line feed, and never holds more than a line:
// one longer than any recording writes is refused by its number.
TEST(InputRecording, ReaderGivesEachLineAsItComes) {
  test::TempDir dir;
  const std::string path = dir.file("long.inp");
  struct Case {
    std::string content;
    size_t frames;      // read before the end or the refusal
    std::string error;  // empty: read to its end
  };
  std::string seams;  // 20 000 lines of 6 and 7 bytes: the 64 KB reads cut lines
  for (int i = 0; i < 20000; ++i) seams += i % 2 ? "J1_UP\n" : "-     \n";
  const Case cases[] = {
      {"", 0, ""},
      {"\n", 1, ""},
      {"J1_UP\nJ1_DOWN", 2, ""},
      {seams, 20000, ""},
      {seams + "J1_UP J1_FIRE7\n", 20000, "line 20001: unknown input J1_FIRE7"},
      {"-\n" + std::string(InputRecording::MAX_LINE_BYTES, ' ') + "\n", 2, ""},
      {"-\n" + std::string(InputRecording::MAX_LINE_BYTES + 1, ' ') + "\n-\n", 1,
       "line 2: longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20) + " (" + std::to_string(c.content.size()) + " bytes)");
    test::writeFile(path, test::Bytes(c.content.begin(), c.content.end()));
    InputRecording::Reader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, error)) << error;
    MachineInput input;
    size_t frames = 0;
    InputRecording::Reader::Next next;
    while ((next = reader.next(input, error)) == InputRecording::Reader::Next::Frame) {
      if (c.content == seams) {
        EXPECT_EQ(input[J1_UP], frames % 2) << frames;
      }
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(next, c.error.empty() ? InputRecording::Reader::Next::End : InputRecording::Reader::Next::Bad);
    if (!c.error.empty()) {
      EXPECT_EQ(error, c.error);
    }
  }
}
