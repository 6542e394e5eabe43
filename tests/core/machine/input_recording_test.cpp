#include "InputRecording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Ports.h"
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

namespace {

bool same(const PortInput& a, const PortInput& b) {
  return a.paddle[0] == b.paddle[0] && a.paddle[1] == b.paddle[1] && a.motion_x == b.motion_x &&
         a.motion_y == b.motion_y && a.keypad == b.keypad && a.gun_x == b.gun_x && a.gun_y == b.gun_y &&
         a.gun_trigger == b.gun_trigger && a.pad_buttons == b.pad_buttons;
}

InputRecording::Frame frameOf(std::initializer_list<MachineKey> keys) {
  InputRecording::Frame frame;
  frame.keys = held(keys);
  return frame;
}

}  // namespace

// The ports' devices' words: what the recorder writes reads back the same,
// every field of both ports, through the reader that keeps the paddles'
// positions from line to line; defaults are left out, so a joystick game's
// file reads as before.
TEST(InputRecording, DeviceWordsRecordAndReadBackEveryField) {
  std::vector<InputRecording::Frame> frames(6);
  frames[0] = frameOf({J1_FIRE1});
  frames[0].choice[0] = uint8_t(Controller::StMouse);
  frames[0].choice[1] = uint8_t(Controller::Paddles);
  frames[0].ports[0].motion_x = -300;
  frames[0].ports[0].motion_y = 7;
  frames[0].ports[1].paddle[0] = 200;
  frames[0].ports[1].paddle[1] = 3;
  frames[1] = frameOf({});
  frames[1].choice[0] = uint8_t(Controller::StMouse);  // the same choice: not written again
  frames[1].choice[1] = uint8_t(Controller::Paddles);
  frames[1].ports[1].paddle[0] = 200;  // the knobs stay where they were turned
  frames[1].ports[1].paddle[1] = 3;
  frames[2] = frames[1];
  frames[2].choice[0] = Ports::AUTO;
  frames[2].ports[0].keypad = uint16_t(1u << 9 | 1u << 11 | 1u);  // *, # and 1
  frames[2].ports[1].gun_x = 319;
  frames[2].ports[1].gun_y = 0;
  frames[2].ports[1].gun_trigger = true;
  frames[3] = frames[1];
  frames[3].choice[0] = Ports::AUTO;
  frames[3].ports[0].pad_buttons = PAD_L | PAD_R | PAD_MODE;
  frames[3].ports[1].paddle[1] = 0;
  frames[4] = frames[3];
  frames[4].ports[0].pad_buttons = 0;
  frames[5] = frameOf({J2_UP});  // both paddles back at 0

  test::TempDir dir;
  const std::string path = dir.file("devices.input");
  InputRecording::Recorder recorder;
  ASSERT_TRUE(recorder.start(path));
  for (const InputRecording::Frame& frame : frames) recorder.record(frame);
  ASSERT_TRUE(recorder.stop());
  EXPECT_EQ(text(test::readFile(path)),
            "J1_FIRE1 P1_DEVICE=STmouse P1_MOTION=-300,7 P2_DEVICE=Paddles P2_PADDLES=200,3\n"
            "-\n"
            "P1_DEVICE=Auto P1_KEYPAD=1*# P2_GUN=319,0 P2_TRIGGER\n"
            "P1_PAD=L+R+MODE P2_PADDLES=200,0\n"
            "-\n"
            "J2_UP P2_PADDLES=0,0\n");

  InputRecording::Reader reader;
  std::string error;
  ASSERT_TRUE(reader.open(path, error)) << error;
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    InputRecording::Frame read;
    ASSERT_EQ(reader.next(read, error), InputRecording::Reader::Next::Frame) << error;
    EXPECT_EQ(read.keys, frames[k].keys);
    for (int port = 0; port < 2; ++port) EXPECT_TRUE(same(read.ports[port], frames[k].ports[port])) << port;
    const uint8_t written[6][2] = {{uint8_t(Controller::StMouse), uint8_t(Controller::Paddles)},
                                   {InputRecording::CHOICE_UNCHANGED, InputRecording::CHOICE_UNCHANGED},
                                   {Ports::AUTO, InputRecording::CHOICE_UNCHANGED},
                                   {InputRecording::CHOICE_UNCHANGED, InputRecording::CHOICE_UNCHANGED},
                                   {InputRecording::CHOICE_UNCHANGED, InputRecording::CHOICE_UNCHANGED},
                                   {InputRecording::CHOICE_UNCHANGED, InputRecording::CHOICE_UNCHANGED}};
    EXPECT_EQ(read.choice[0], written[k][0]);
    EXPECT_EQ(read.choice[1], written[k][1]);
  }
  InputRecording::Frame end;
  EXPECT_EQ(reader.next(end, error), InputRecording::Reader::Next::End);
}

// A device word that does not read is refused by its line, as an unknown
// input is, and never half taken.
TEST(InputRecording, BadDeviceWordsAreRefusedByName) {
  const char* const bad[] = {
      "P1_MOTION=1",     "P1_MOTION=1,2,3", "P3_MOTION=1,1", "P1_MOTION=40000,0", "P1_PADDLES=256,0",
      "P1_PADDLES=-1,0", "P1_KEYPAD=5A",    "P1_KEYPAD=",    "P1_GUN=320,0",      "P1_GUN=0,294",
      "P1_GUN=-2,0",     "P1_TRIGGER=1",    "P1_PAD=L+Q",    "P1_PAD=L+",         "P1_DEVICE=toaster",
      "P1_DEVICE",       "P1_SPIN=1,1",     "p1_motion=1,1",
  };
  for (const char* word : bad) {
    SCOPED_TRACE(word);
    InputRecording::Frame frame;
    const uint8_t paddles[2][2] = {};
    std::string error;
    EXPECT_FALSE(InputRecording::parseLine(std::string("J1_UP ") + word, paddles, frame, error));
    EXPECT_NE(error.find(word), std::string::npos) << error;
    MachineInput keys;
    EXPECT_FALSE(InputRecording::parseLine(word, keys, error)) << "the joystick reader refuses it too";
  }
  // Names, case and numbers of devices read as the runner's --port1 reads them.
  InputRecording::Frame frame;
  const uint8_t paddles[2][2] = {{9, 8}, {7, 6}};
  std::string error;
  ASSERT_TRUE(InputRecording::parseLine("P1_DEVICE=lightgun P2_DEVICE=3 P1_GUN=-1,-1", paddles, frame, error))
      << error;
  EXPECT_EQ(frame.choice[0], uint8_t(Controller::LightGun));
  EXPECT_EQ(frame.choice[1], uint8_t(Controller::Paddles));
  EXPECT_EQ(frame.ports[0].paddle[0], 9) << "the positions the line before left";
  EXPECT_EQ(frame.ports[1].paddle[1], 6);
}
