// The headless runner end to end: its result line, exit codes and output files.
#include "Runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameFiles.h"
#include "Korvaxeon.h"
#include "TestSupport.h"

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string readStream(FILE* stream) {
  std::string text;
  std::rewind(stream);
  char chunk[256];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, count);
  return text;
}

RunResult runRunner(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"korvaxeon-run"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  RunResult run;
  run.exitCode = runner::runCommandLine(test::console(), int(argv.size()), argv.data(), out, err);
  run.out = readStream(out);
  run.err = readStream(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::console().bios.enabled = false;
    // Counts frames in 0x80 by waiting for vertical blank; writes a tone.
    const test::Bytes program = {
        0xA9, 0x04, 0x85, 0x15,  // C000 LDA #4 : STA AUDC0
        0xA9, 0x08, 0x85, 0x19,  // C004 LDA #8 : STA AUDV0
        0x24, 0x28,              // C008 BIT MSTAT
        0x10, 0xFC,              // C00A BPL $C008
        0xE6, 0x80,              // C00C INC $80
        0x24, 0x28,              // C00E BIT MSTAT
        0x30, 0xFC,              // C010 BMI $C00E
        0x4C, 0x08, 0xC0,        // C012 JMP $C008
    };
    test::HeaderFields header;
    header.title = "RUNNER TEST";
    cartridge = dir.file("runner.a78");
    test::writeFile(cartridge, test::makeA78(test::makeRom(0xC000, 0xC000, program), header));
  }
  void TearDown() override { test::console().bios.enabled = false; }

  test::TempDir dir;
  std::string cartridge;
};

TEST_F(RunnerTest, PrintsTheResultLine) {
  Console& console = test::console();
  RunResult run = runRunner({"--frames", "5", cartridge});
  ASSERT_EQ(run.exitCode, runner::EXIT_OK) << run.err;
  EXPECT_EQ(run.out.rfind("frames=5 title=\"RUNNER TEST\" digest=" + console.cartridge.info.digest +
                              " type=0 pokey=0 mapper=linear pokeyat=none save=none missing=none fps=",
                          0),
            0u)
      << run.out;
  EXPECT_EQ(console.memory.base()[0x80], 5);  // one count a frame
}

TEST_F(RunnerTest, WritesItsFiles) {
  std::string png = dir.file("p.png"), dump = dir.file("f.raw"), wav = dir.file("s.wav");
  RunResult run = runRunner({"--frames", "3", "--png", png, "--frame-dump", dump, "--wav", wav, cartridge});
  ASSERT_EQ(run.exitCode, runner::EXIT_OK) << run.err;
  EXPECT_EQ(test::readFile(dump).size(), 294u * 320u);
  test::Bytes sound = test::readFile(wav);
  ASSERT_EQ(sound.size(), 44u + 3u * 524u);
  EXPECT_EQ(std::string(sound.begin(), sound.begin() + 4), "RIFF");
  EXPECT_EQ(sound[24] | sound[25] << 8 | sound[26] << 16, 31440);  // sample rate
  bool tone = false;
  for (size_t i = 44; i < sound.size(); ++i) tone = tone || sound[i] != 0;
  EXPECT_TRUE(tone);
  test::Bytes picture = test::readFile(png);
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture[1], 'P');
  EXPECT_EQ(picture[16] << 24 | picture[17] << 16 | picture[18] << 8 | picture[19], 320);  // IHDR width
  EXPECT_EQ(picture[20] << 24 | picture[21] << 16 | picture[22] << 8 | picture[23], 224);  // IHDR height
}

// Outputs that cannot be written are found before the first frame: a long
// run never ends in a file it cannot write. The sound goes to its file as it
// comes, so a long one takes no memory, and one a WAV file cannot count is
// refused as bad usage.
TEST_F(RunnerTest, OutputsAreCheckedBeforeTheRunAndTheSoundIsStreamed) {
  const std::string nowhere = dir.file("no/such/folder/out");
  for (const char* option : {"--png", "--frame-dump", "--wav", "--frame-hashes", "--save-state", "--trace"}) {
    SCOPED_TRACE(option);
    const auto start = std::chrono::steady_clock::now();
    RunResult run = runRunner({"--frames", "1000000", option, nowhere, cartridge});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, runner::EXIT_LOAD_FAILED);
    EXPECT_EQ(run.err, "korvaxeon-run: can't write " + nowhere + "\n");
    EXPECT_LT(seconds, 2.0) << "refused before the run";
    EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"runner.a78"}) << "no temporary stays";
  }

  RunResult huge = runRunner({"--frames", "100000000", "--wav", dir.file("x.wav"), cartridge});
  EXPECT_EQ(huge.exitCode, runner::EXIT_USAGE);
  EXPECT_EQ(huge.err.rfind("korvaxeon-run: --wav holds at most 6860970 frames of sound\n", 0), 0u)
      << huge.err;
  EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"runner.a78"});

  // A long run's WAV: its header counts what was streamed.
  const std::string wav = dir.file("long.wav");
  ASSERT_EQ(runRunner({"--frames", "600", "--wav", wav, cartridge}).exitCode, runner::EXIT_OK);
  const test::Bytes sound = test::readFile(wav);
  ASSERT_EQ(sound.size(), 44u + 600u * 524u);
  auto word = [&](size_t at) {
    return uint32_t(sound[at] | sound[at + 1] << 8 | sound[at + 2] << 16 | sound[at + 3] << 24);
  };
  EXPECT_EQ(word(4), sound.size() - 8);
  EXPECT_EQ(word(40), 600u * 524u);
}

// The header may ask for sound this program does not make: the result line
// (and the log) say so, and the game runs without it.
TEST_F(RunnerTest, TheResultLineNamesDeclaredDevicesThisProgramLacks) {
  test::Bytes image = test::readFile(cartridge);
  image[0] = 4;
  image[64] = 0;     // linear
  image[67] = 0x20;  // ADPCM
  const std::string adpcm = dir.file("adpcm.a78");
  test::writeFile(adpcm, image);
  RunResult run = runRunner({"--frames", "2", adpcm});
  ASSERT_EQ(run.exitCode, runner::EXIT_OK) << run.err;
  EXPECT_NE(run.out.find(" missing=adpcm "), std::string::npos) << run.out;
  run = runRunner({"--frames", "2", cartridge});
  EXPECT_NE(run.out.find(" missing=none "), std::string::npos) << run.out;
}

TEST_F(RunnerTest, StatesCarryTheMachineAcrossRuns) {
  Console& console = test::console();
  std::string state = dir.file("s.sta");
  ASSERT_EQ(runRunner({"--frames", "7", "--save-state", state, cartridge}).exitCode, runner::EXIT_OK);
  RunResult run = runRunner({"--frames", "2", "--load-state", state, cartridge});
  ASSERT_EQ(run.exitCode, runner::EXIT_OK) << run.err;
  EXPECT_EQ(console.memory.base()[0x80], 9);
}

TEST_F(RunnerTest, FailedLoadsExitWithOne) {
  test::writeFile(dir.file("short.a78"), test::Bytes(100, 0));
  const std::vector<std::vector<std::string>> cases = {
      {dir.file("missing.a78")},
      {dir.file("short.a78")},
      {"--bios", dir.file("missing.rom"), cartridge},
      {"--db", dir.file("missing.dat"), cartridge},
      {"--load-state", dir.file("missing.sta"), cartridge},
      {"--png", dir.file("no/such/folder.png"), cartridge},
  };
  for (const auto& args : cases) {
    RunResult run = runRunner(args);
    EXPECT_EQ(run.exitCode, runner::EXIT_LOAD_FAILED) << args[0];
    EXPECT_FALSE(run.err.empty()) << args[0];
    EXPECT_TRUE(run.out.empty()) << args[0];
  }
}

// With --log the runner says why a header was refused, beside its own
// failure line; it runs in a process of its own, as the log goes to stderr.
TEST_F(RunnerTest, TheLogSaysWhyAHeaderWasRefused) {
  test::Bytes image = test::readFile(cartridge);
  image[53] = 0x03;  // Activision and Absolute at once
  const std::string bad = dir.file("bad.a78");
  test::writeFile(bad, image);
  const std::string log = dir.file("log.txt");
  const std::string command =
      std::string(KORVAXEON_RUNNER) + " --log --frames 1 '" + bad + "' 2>'" + log + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), runner::EXIT_LOAD_FAILED);
  const test::Bytes bytes = test::readFile(log);
  const std::string text(bytes.begin(), bytes.end());
  for (const std::string& line : {std::string("error Cartridge: Cartridge data is invalid."),
                                  std::string("info: The cartridge asks for two bank-switching schemes."),
                                  "korvaxeon-run: can't load cartridge " + bad})
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << " in:\n" << text;
}

// A FIFO would block an open for good, until a writer (or a reader) came:
// every file the runner reads or writes refuses one at once. A zip whose
// entry is damaged or that holds no file is a failed load, not its own bytes.
TEST_F(RunnerTest, FifosAndDamagedZipsFailAtOnce) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  test::writeZip(dir.file("folder.zip"), "roms/", {});
  test::writeZip(dir.file("crc.zip"), "game.a78", test::readFile(cartridge));
  test::Bytes crc = test::readFile(dir.file("crc.zip"));
  crc[14] ^= 1;  // the local header's CRC
  for (size_t i = 0; i + 4 <= crc.size(); ++i)
    if (crc[i] == 'P' && crc[i + 1] == 'K' && crc[i + 2] == 1 && crc[i + 3] == 2) crc[i + 16] ^= 1;
  test::writeFile(dir.file("crc.zip"), crc);
  const std::vector<std::vector<std::string>> cases = {
      {fifo},
      {"--bios", fifo, cartridge},
      {"--db", fifo, cartridge},
      {"--load-state", fifo, cartridge},
      {"--png", fifo, cartridge},
      {"--frame-dump", fifo, cartridge},
      {"--wav", fifo, cartridge},
      {"--save-state", fifo, cartridge},
      {dir.file("folder.zip")},
      {dir.file("crc.zip")},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    RunResult run = runRunner(args);
    EXPECT_EQ(run.exitCode, runner::EXIT_LOAD_FAILED);
    EXPECT_TRUE(run.out.empty());
  }
  struct stat info;
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "an output never replaces what is no regular file";
}

// The runner plays what the console's load takes: the cartridge entry of a
// zip whatever comes before it, and only headerless images that start in the
// cartridge; whatever else it refuses in its own words.
TEST_F(RunnerTest, PlaysTheGameFilesTheConsoleTakesAndRefusesTheOthers) {
  for (const test::GameFileCase& c : test::writeGameFiles(dir)) {
    SCOPED_TRACE(c.what);
    RunResult run = runRunner({"--frames", "1", c.path});
    if (!c.rom.empty()) {
      ASSERT_EQ(run.exitCode, runner::EXIT_OK) << run.err;
      EXPECT_NE(run.out.find(" digest=" + test::md5Of(c.rom) + " "), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.exitCode, runner::EXIT_LOAD_FAILED);
      EXPECT_EQ(run.err, "korvaxeon-run: can't load cartridge " + c.path + "\n");
      EXPECT_TRUE(run.out.empty());
    }
  }
}

TEST_F(RunnerTest, BadUsageExitsWithTwoAndPrintsTheUsage) {
  RunResult run = runRunner({"--frames", "x", cartridge});
  EXPECT_EQ(run.exitCode, runner::EXIT_USAGE);
  EXPECT_NE(run.err.find("usage: korvaxeon-run"), std::string::npos);
}

TEST_F(RunnerTest, PressHoldsAnInputForItsFrames) {
  Console& console = test::console();
  // The frame loop copies the input into the ports before the first line.
  RunResult run = runRunner({"--frames", "4", "--press", "J1_LEFT@2-4", cartridge});
  ASSERT_EQ(run.exitCode, runner::EXIT_OK);
  EXPECT_EQ(console.memory.base()[Memory::SWCHA], 0xBF);
  run = runRunner({"--frames", "4", "--press", "J1_LEFT@2-3", cartridge});
  EXPECT_EQ(console.memory.base()[Memory::SWCHA], 0xFF);
}

}  // namespace
