// The device test cartridges (carts/tests/buttons.s, paddles.s, keypad.s,
// mouse.s, pads.s, lightgun.s, savekey.s) played through the runner with its device
// options: each reads its device the way games do and leaves the reading in
// RAM (VALUES) and on screen (RESULT).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DeviceCarts.h"
#include "FileIo.h"
#include "Korvaxeon.h"
#include "Runner.h"
#include "TestSupport.h"

namespace {

using test::CARTS;
using test::RESULT;
using test::VALUES;

// Runs a cartridge for some frames with extra runner options.
void play(const std::string& cartridge, uint32_t frames, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {"korvaxeon-run", "--frames", std::to_string(frames)};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(CARTS + "/" + cartridge);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  FILE* sink = std::tmpfile();
  const int code = runner::runCommandLine(test::console(), int(argv.size()), argv.data(), sink, sink);
  std::fclose(sink);
  ASSERT_EQ(code, runner::EXIT_OK) << cartridge;
}

std::string result() { return reinterpret_cast<const char*>(test::console().memory.base() + RESULT); }
std::vector<uint8_t> values(size_t count) {
  Console& console = test::console();
  return std::vector<uint8_t>(console.memory.base() + VALUES, console.memory.base() + VALUES + count);
}

TEST(DeviceCarts, JoysticksReadAsWiredInBothButtonModes) {
  // INPT0 INPT1 INPT4 (left port, two-button) INPT2 INPT3 INPT5 (right, one-button) SWCHA
  struct Case {
    std::vector<std::string> presses;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {{}, {0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0xFF}},
      {{"J1_FIRE1"}, {0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0xFF}},  // the main fire key: the left button
      {{"J1_FIRE2"}, {0x80, 0x00, 0x80, 0x00, 0x00, 0x80, 0xFF}},
      {{"J2_FIRE1"}, {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xFF}},  // one-button: the shared trigger
      {{"J2_FIRE2"}, {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xFF}},
      {{"J1_UP", "J2_LEFT"}, {0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0xEB}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options;
    for (const std::string& key : c.presses) options.insert(options.end(), {"--press", key + "@1-30"});
    SCOPED_TRACE(c.presses.empty() ? "nothing held" : c.presses[0]);
    play("buttons.a78", 30, options);
    EXPECT_EQ(values(7), c.want);
  }
  EXPECT_EQ(result(), "00 00 80 00 00 80 EB FB") << "SWCHB: bit 2 out at 0, bit 4 out at 1";
}

TEST(DeviceCarts, PaddlesReadTheirPositionsAndButtons) {
  play("paddles.a78", 30,
       {"--paddle", "0=0@1-30", "--paddle", "1=64@1-30", "--paddle", "2=128@1-30", "--paddle", "3=255@1-30",
        "--press", "J1_FIRE2@1-30"});
  const std::vector<uint8_t> read = values(5);
  // Counts of the 64-cycle timer: the charge time grows with the position
  // across the routine's window. (The counts per line depend on how much of
  // each line the processor runs; the charge times themselves are checked
  // in Maria clocks by the core's device tests.)
  EXPECT_EQ(read[0], 0);
  EXPECT_GT(read[1], 20);
  EXPECT_GT(read[2], read[1] + 20);
  EXPECT_GT(read[3], read[2] + 20);
  EXPECT_LT(read[3], 170) << "the slowest paddle still charges inside the window";
  EXPECT_EQ(read[4], 0xBF) << "paddle 1's button on SWCHA bit 6";
  EXPECT_EQ(result().substr(0, 2), "00");
}

TEST(DeviceCarts, KeypadScanFindsTheKeyHeld) {
  for (char key : std::string("159*0#")) {
    SCOPED_TRACE(key);
    play("keypad.a78", 20, {"--keypad", std::string("1=") + key + "@1-20"});
    EXPECT_EQ(result(), std::string("KEY ") + key);
  }
  play("keypad.a78", 20, {"--keypad", "2=5@1-20"});
  EXPECT_EQ(result(), "KEY -") << "the other port's keypad";
}

TEST(DeviceCarts, MouseMotionAddsUpInTheProgramsCounters) {
  play("mouse.a78", 40, {"--mouse", "1=3,-2@5-24", "--press", "J1_FIRE2@1-40"});
  EXPECT_EQ(values(3), (std::vector<uint8_t>{60, uint8_t(-40), 0x02}));
  EXPECT_EQ(result(), "X=3C Y=D8 B=02");
  play("mouse.a78", 40, {"--port1", "joystick", "--mouse", "1=3,-2@5-24"});
  EXPECT_EQ(values(2), (std::vector<uint8_t>{0, 0})) << "a joystick sends no motion";
  // The driving controller's Gray code is on the mouse's X lines: right turns it a step a frame.
  play("mouse.a78", 40, {"--port1", "driving", "--press", "J1_RIGHT@5-14", "--mouse", "1=-2,0@20-21"});
  EXPECT_EQ(values(1), (std::vector<uint8_t>{10 - 4}));
}

// A recording's lines for the device words: what the device options hold
// over the same frames, as the front end records them. A file of the console
// inputs alone (as recordings were before the devices had words) replays as
// the same presses do.
TEST(DeviceCarts, RecordedDevicesReplayAsTheDeviceOptionsDo) {
  struct Case {
    const char* what;
    const char* cartridge;
    uint32_t frames;
    std::vector<std::string> options;
    std::string (*line)(uint32_t frame);  // the recording's line for a frame, from 1
  };
  const Case cases[] = {
      {"joysticks, a file of the console inputs alone",
       "buttons.a78",
       30,
       {"--press", "J1_UP@1-30", "--press", "J2_LEFT@3-12", "--press", "J1_FIRE2@5-30"},
       [](uint32_t f) -> std::string {
         return std::string("J1_UP") + (f >= 3 && f <= 12 ? " J2_LEFT" : "") + (f >= 5 ? " J1_FIRE2" : "");
       }},
      {"a mouse moved, its right button held",
       "mouse.a78",
       40,
       {"--mouse", "1=3,-2@5-24", "--press", "J1_FIRE2@1-40"},
       [](uint32_t f) -> std::string { return f >= 5 && f <= 24 ? "J1_FIRE2 P1_MOTION=3,-2" : "J1_FIRE2"; }},
      {"paddles where they were turned",
       "paddles.a78",
       30,
       {"--paddle", "1=64@1-30", "--paddle", "2=128@1-30", "--paddle", "3=255@1-30"},
       [](uint32_t f) -> std::string { return f == 1 ? "P1_PADDLES=0,64 P2_PADDLES=128,255" : "-"; }},
      {"a keypad key held",
       "keypad.a78",
       20,
       {"--keypad", "1=5@1-20"},
       [](uint32_t) -> std::string { return "P1_KEYPAD=5"; }},
      {"the light gun aimed",
       "lightgun.a78",
       20,
       {"--gun", "160,140@1-20", "--press", "J1_FIRE1@10-20"},
       [](uint32_t f) -> std::string {
         return std::string(f >= 10 ? "J1_FIRE1 " : "") + "P1_GUN=160,140 P2_GUN=160,140";
       }},
      {"the device chosen for the port",
       "mouse.a78",
       40,
       {"--port1", "driving", "--press", "J1_RIGHT@5-14"},
       [](uint32_t f) -> std::string {
         return std::string(f >= 5 && f <= 14 ? "J1_RIGHT " : "") + (f == 1 ? "P1_DEVICE=Driving" : "-");
       }},
  };
  test::TempDir dir;
  const std::string file = dir.file("replay.input");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play(c.cartridge, c.frames, c.options);
    const std::vector<uint8_t> optioned = values(8);
    const uint64_t picture = test::console().maria.pictureHash();
    std::string lines;
    for (uint32_t frame = 1; frame <= c.frames; ++frame) lines += c.line(frame) + "\n";
    test::writeFile(file, test::Bytes(lines.begin(), lines.end()));
    play(c.cartridge, c.frames, {"--input", file});
    EXPECT_EQ(values(8), optioned) << result();
    EXPECT_EQ(test::console().maria.pictureHash(), picture);
    play(c.cartridge, c.frames);
    EXPECT_NE(values(8), optioned) << "what the device did shows in its reading";
  }
}

TEST(DeviceCarts, ClockedPadsAnswerTheirProtocols) {
  play("pads.a78", 20, {"--press", "J1_FIRE1@1-20", "--press", "J1_RIGHT@1-20", "--press", "J2_FIRE2@1-20"});
  // SNES: B and Right low, the ID bits high, then a low 17th bit. Mega7800:
  // six-button type, connected, C, then nothing.
  EXPECT_EQ(result(), "S=7EFF 0 M=001333");
  play("pads.a78", 20, {"--port1", "joystick", "--port2", "joystick"});
  EXPECT_EQ(result(), "S=FFFF 1 M=333333") << "joysticks: no adapter found on either port";
}

// Aimed below the text, where Maria's DMA leaves the processor the whole line to poll.
TEST(DeviceCarts, LightGunHitsFollowTheAim) {
  play("lightgun.a78", 10);
  EXPECT_EQ(values(3), (std::vector<uint8_t>{0xFF, 0xFF, 0})) << "aimed off the screen: no hit";
  play("lightgun.a78", 10, {"--gun", "20,120@1-10"});
  const std::vector<uint8_t> left = values(3);
  ASSERT_NE(left[1], 0xFF) << result();
  play("lightgun.a78", 10, {"--gun", "160,140@1-10", "--press", "J1_FIRE1@1-10"});
  const std::vector<uint8_t> right = values(3);
  // Further right is later in the line (by how many polls depends on their
  // cycles); 20 rows further down are 20 lines later.
  EXPECT_GT(right[0], left[0]);
  EXPECT_EQ(right[1] - left[1], 20);
  EXPECT_EQ(right[2], 1) << "the trigger";
}

// --- The SaveKey, across runs --------------------------------------------------

TEST(DeviceCarts, SaveKeyRecordSurvivesRunsAndAnUnfinishedWrite) {
  test::TempDir dir;
  const std::string file = dir.file("savekey.eep");
  auto record = [&] {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(FileIo::readWholeFile(file, 1 << 20, bytes), FileIo::ReadResult::Ok);
    EXPECT_EQ(bytes.size(), SaveKey::SIZE);
    return bytes.size() > 0x3003 ? std::vector<uint8_t>(bytes.begin() + 0x3000, bytes.begin() + 0x3004)
                                 : std::vector<uint8_t>{};
  };

  auto written = [] { return values(12); };  // old record, new record, read back
  play("savekey.a78", 20, {"--savekey", file});
  EXPECT_EQ(result(), "SAVEKEY OK");
  EXPECT_EQ(written()[4], 0x00) << "an erased record counts up to 0";
  EXPECT_EQ(record(), (std::vector<uint8_t>{0x00, 'K', 'X', 0xFF}));

  play("savekey.a78", 20, {"--savekey", file});
  EXPECT_EQ(result(), "SAVEKEY OK");
  EXPECT_EQ(written()[0], 0x00) << "read from the file the first run wrote";
  EXPECT_EQ(written()[4], 0x01);
  EXPECT_EQ(record(), (std::vector<uint8_t>{0x01, 'K', 'X', 0xFE}));

  play("savekey.a78", 3, {"--savekey", file});  // stopped while the record is being sent
  EXPECT_EQ(record(), (std::vector<uint8_t>{0x01, 'K', 'X', 0xFE})) << "the unfinished write changed nothing";
  EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"savekey.eep"}) << "no temporary left";

  play("savekey.a78", 20, {"--savekey", file, "--port2", "joystick"});
  EXPECT_EQ(result(), "NO SAVEKEY");
  EXPECT_EQ(record(), (std::vector<uint8_t>{0x01, 'K', 'X', 0xFE}));
}

// A record the runner cannot write is no silent loss: it says why and exits
// non-zero, and the file keeps its last record.
TEST(DeviceCarts, ASaveKeyFileThatCannotBeWrittenFailsTheRun) {
  test::TempDir dir;
  const std::string file = dir.file("savekey.eep");
  play("savekey.a78", 20, {"--savekey", file});
  const test::Bytes before = test::readFile(file);
  FileIo::injectWriteFailure("savekey.eep", FileIo::FailureStage::Complete);
  const std::vector<std::string> args = {"korvaxeon-run", "--frames", "20",
                                         "--savekey",     file,       CARTS + "/savekey.a78"};
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  char* text = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&text, &size);
  FILE* out = std::tmpfile();
  const int code = runner::runCommandLine(test::console(), int(argv.size()), argv.data(), out, err);
  FileIo::injectWriteFailure("", FileIo::FailureStage::None);
  std::fclose(out);
  std::fclose(err);
  const std::string said = text ? text : "";
  std::free(text);
  EXPECT_EQ(code, runner::EXIT_SAVE_FAILED);
  EXPECT_NE(said.find("can't write the SaveKey memory " + file), std::string::npos) << said;
  EXPECT_EQ(result(), "SAVEKEY OK") << "the game saw its write succeed";
  EXPECT_EQ(test::readFile(file), before);
}

}  // namespace
