// The headless runner end to end: its result line, exit codes and output files.
#include "Runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "GameFiles.h"
#include "Korvaxeon.h"
#include "TestSupport.h"

namespace {

// The exit code starts at -1, so a result that no run has filled in does not look like a success.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The runner leaves the stream positioned after its last write, so the rewind is what makes the
// text readable; it also permits the switch from writing to reading.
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
  EXPECT_EQ(run.out, "frames=5 title=\"RUNNER TEST\" digest=" + console.cartridge.info.digest +
                         " type=0 pokey=0 mapper=linear pokeyat=none save=none missing=none"
                         " ym2151=0 covox=0 xm=0\n");
  EXPECT_EQ(console.memory.base()[0x80], 5);  // one count a frame
}

// A CI job compares the result line with a stored copy: the same run gives
// the same bytes, with --bench or without; the time is on --bench's own
// line, on standard error.
TEST_F(RunnerTest, TheResultLineIsTheSameEveryRunAndTheTimeIsApart) {
  const RunResult first = runRunner({"--frames", "200", "--frame-hash", cartridge});
  const RunResult second = runRunner({"--frames", "200", "--frame-hash", "--bench", cartridge});
  ASSERT_EQ(first.exitCode, runner::EXIT_OK) << first.err;
  ASSERT_EQ(second.exitCode, runner::EXIT_OK) << second.err;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out.find("fps"), std::string::npos) << first.out;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(second.err.rfind("bench: 200 frames in ", 0), 0u) << second.err;
  EXPECT_NE(second.err.find(" frames/s\n"), std::string::npos) << second.err;
}

// Headers pad the title with spaces or NULs; the result line carries the
// title alone, so that it reads (and compares) as the game's name.
TEST_F(RunnerTest, TheTitleLosesItsPadding) {
  struct Case {
    std::string field;  // the header's 32 bytes, NULs after these
    std::string shown;
  };
  const Case cases[] = {
      {"RUNNER TEST" + std::string(21, ' '), "RUNNER TEST"},
      {"  INDENTED  ", "  INDENTED"},
      {std::string(32, ' '), ""},
      {"NUL PADDED", "NUL PADDED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.field + "\"");
    test::Bytes image = test::readFile(cartridge);
    for (size_t i = 0; i < 32; ++i) image[17 + i] = i < c.field.size() ? uint8_t(c.field[i]) : 0;
    const std::string padded = dir.file("padded.a78");
    test::writeFile(padded, image);
    const RunResult run = runRunner({"--frames", "1", padded});
    ASSERT_EQ(run.exitCode, runner::EXIT_OK) << run.err;
    EXPECT_NE(run.out.find(" title=\"" + c.shown + "\" "), std::string::npos) << run.out;
  }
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
  for (size_t i = 44; i < sound.size(); ++i) tone = tone || sound[i] != 128;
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
  // 100 bytes cannot even hold the 128-byte header of an A78 file.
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
    // A failed run reports on the error stream alone, so whoever reads the output never finds a
    // partial result line.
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

// Bad usage is one line naming the problem and a pointer to --help, so that
// it stands out in a CI job's log; nothing runs and nothing is written.
TEST_F(RunnerTest, BadUsageExitsWithTwoAndNamesTheProblemInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const std::string wav = dir.file("x.wav");
  const Case cases[] = {
      {{"--frames", "x", cartridge}, "bad frame count: x"},
      {{}, "no cartridge given"},
      {{"--turbo", cartridge}, "unknown option: --turbo"},
      {{cartridge, cartridge}, "only one cartridge can be given"},
      {{"--png"}, "--png needs a value"},
      {{"--region", "secam", cartridge}, "bad --region value: secam (ntsc or pal)"},
      {{"--fm-rate", "quarter", cartridge}, "bad --fm-rate value: quarter (full or half)"},
      {{"--frames", "100000000", "--wav", wav, cartridge}, "--wav holds at most 6860970 frames of sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const RunResult run = runRunner(c.args);
    EXPECT_EQ(run.exitCode, runner::EXIT_USAGE);
    EXPECT_EQ(run.err, "korvaxeon-run: " + c.problem + "\ntry 'korvaxeon-run --help'\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(test::folderNames(dir.path()), std::vector<std::string>{"runner.a78"});
}

// --help and --version answer on standard output and exit 0 whatever
// follows them, running nothing; the usage names every option the parser takes.
TEST_F(RunnerTest, HelpAndVersionPrintAndRunNothing) {
  Console& console = test::console();
  console.memory.base()[0x80] = 0xAA;
  const RunResult help = runRunner({"--help", "--frames", "x"});
  EXPECT_EQ(help.exitCode, runner::EXIT_OK);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out, runner::fullUsage());
  EXPECT_EQ(help.out.rfind("usage: korvaxeon-run [options] CARTRIDGE\n", 0), 0u);
  for (const char* option :
       {"--bios",       "--db",     "--frames", "--press",   "--load-state",  "--save-state",   "--png",
        "--frame-dump", "--wav",    "--bench",  "--log",     "--frame-hash ", "--frame-hashes", "--input",
        "--trace",      "--region", "--help",   "--version", "--port1",       "--savekey",      "--fm-rate"})
    EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option;

  const RunResult version = runRunner({cartridge, "--version"});
  EXPECT_EQ(version.exitCode, runner::EXIT_OK);
  EXPECT_EQ(version.err, "");
  ASSERT_EQ(version.out.rfind("korvaxeon-run ", 0), 0u) << version.out;
  const std::string number = version.out.substr(14);
  EXPECT_TRUE(number.size() >= 4 && number.back() == '\n' &&
              number.find_first_not_of("0123456789.\n") == std::string::npos && number[0] != '.')
      << version.out;
  EXPECT_EQ(console.memory.base()[0x80], 0xAA) << "no frame ran";
}

// The WAV's samples are unsigned bytes, whose silence is 128: a console at
// rest writes 128 from the first sample on (no step where it starts or where
// a sound stops), and a tone swings up from it.
TEST_F(RunnerTest, TheWavIsSilentAt128) {
  // Waits for vertical blank for ever, writing nothing to the sound registers.
  const test::Bytes quiet = {0x24, 0x28, 0x10, 0xFC, 0x4C, 0x00, 0xC0};  // BIT MSTAT : BPL : JMP $C000
  const std::string silent = dir.file("silent.a78");
  test::writeFile(silent, test::makeA78(test::makeRom(0xC000, 0xC000, quiet)));
  struct Case {
    const std::string& cartridge;
    std::set<uint8_t> levels;  // every sample value of the run
  };
  const Case cases[] = {
      {silent, {128}},
      // AUDC0 4 (a square), AUDV0 8: the square between silence and 8
      // steps above it (the TIA alone: 4 a step).
      {cartridge, {128, 128 + 8 * 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cartridge);
    const std::string wav = dir.file("s.wav");
    const RunResult run = runRunner({"--frames", "20", "--wav", wav, c.cartridge});
    ASSERT_EQ(run.exitCode, runner::EXIT_OK) << run.err;
    const test::Bytes sound = test::readFile(wav);
    ASSERT_EQ(sound.size(), 44u + 20u * 524u);
    EXPECT_EQ(sound[34], 8) << "8 bits a sample";
    EXPECT_EQ(std::set<uint8_t>(sound.begin() + 44, sound.end()), c.levels);
  }
}

// A recording of no frames is a broken file, not the default run: the
// runner refuses it before the first frame, as it does a bad line.
TEST_F(RunnerTest, AnEmptyRecordingIsRefused) {
  Console& console = test::console();
  const std::string empty = dir.file("empty.input");
  test::writeFile(empty, {});
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--input", empty, cartridge},
                                               {"--frames", "5", "--input", empty, cartridge}}) {
    console.memory.base()[0x80] = 0xAA;
    const RunResult run = runRunner(args);
    EXPECT_EQ(run.exitCode, runner::EXIT_LOAD_FAILED);
    EXPECT_EQ(run.err, "korvaxeon-run: can't replay input " + empty + ": it holds no frames\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(console.memory.base()[0x80], 0xAA) << "no frame ran";
  }
  // One frame of nothing held is a recording.
  test::writeFile(empty, {'-', '\n'});
  const RunResult one = runRunner({"--input", empty, cartridge});
  EXPECT_EQ(one.exitCode, runner::EXIT_OK) << one.err;
  EXPECT_EQ(one.out.rfind("frames=1 ", 0), 0u) << one.out;
}

// A state that cannot be loaded is refused with the reason, and the run does not start.
TEST_F(RunnerTest, AStateThatCannotBeLoadedSaysWhy) {
  const std::string state = dir.file("good.sta");
  ASSERT_EQ(runRunner({"--frames", "3", "--save-state", state, cartridge}).exitCode, runner::EXIT_OK);
  const std::string other = dir.file("other.a78");
  test::HeaderFields header;
  header.title = "OTHER";
  test::writeFile(other, test::makeA78(test::makeRom(0xC000, 0xC000, {0x4C, 0x00, 0xC0}), header));
  test::writeFile(dir.file("text.sta"), {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e'});
  test::writeFile(dir.file("big.sta"), test::Bytes(SaveState::MAX_STATE_SIZE + 1, 0));
  test::writeZip(dir.file("empty.zip"), "folder/", {});
  struct Case {
    std::string file;
    std::string game;
    std::string reason;  // the start of the reason
  };
  const Case cases[] = {
      {dir.file("missing.sta"), cartridge, "There is no such file."},
      {dir.path(), cartridge, "It is not a regular file."},
      {dir.file("text.sta"), cartridge, "Save state file has an invalid size."},
      {dir.file("big.sta"), cartridge, "The file is larger than any save state."},
      {dir.file("empty.zip"), cartridge, "The zip archive is damaged or holds no save state."},
      {state, other, "Load state digest ["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const RunResult run = runRunner({"--load-state", c.file, c.game});
    EXPECT_EQ(run.exitCode, runner::EXIT_LOAD_FAILED);
    const std::string start = "korvaxeon-run: can't load state " + c.file + ": " + c.reason;
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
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
