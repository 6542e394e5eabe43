// The YM2151, COVOX and the XM module's control register through the
// project's own cartridges (carts/tests/ym*.s), played by the runner
// in-process and heard in its WAV: a voice's pitch against the chip's
// frequency formula, its LFO and release, timer A's interrupt period,
// COVOX's levels beside the other chips, the XM's switches, and states
// taken mid-note that replay to the same sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "PlayCartridge.h"
#include "Runner.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

const std::string CARTS = KORVAXEON_CARTS_DIR;
constexpr uint16_t RESULT = 0x2200;
constexpr double WAV_RATE = 31440;  // 60 frames of 524 samples a second
constexpr size_t WAV_HEADER = 44;
constexpr size_t FRAME_SAMPLES = 524;  // an NTSC frame
// The WAV's second holds 60 frames of 262 lines of 228 chip clocks: a tone
// of f Hz on the chip is heard at f x this in the WAV.
constexpr double WAV_TIME = 60.0 * 262 * 228 / 3579545.0;

// The WAV's samples of frames [first, last) (frames numbered from 0).
test::Bytes frames(const test::Bytes& wav, size_t first, size_t last) {
  const size_t from = WAV_HEADER + first * FRAME_SAMPLES, to = WAV_HEADER + last * FRAME_SAMPLES;
  if (wav.size() < to) return {};
  return test::Bytes(wav.begin() + long(from), wav.begin() + long(to));
}

// A tone's rising crossings of its mean, placed between samples.
struct Tone {
  double hz = 0;        // 0: no tone
  double shortest = 0;  // of the periods, in samples
  double longest = 0;
};
Tone measure(const test::Bytes& sound) {
  Tone tone;
  if (sound.empty()) return tone;
  double mean = 0;
  for (uint8_t s : sound) mean += s;
  mean /= double(sound.size());
  std::vector<double> crossings;
  for (size_t i = 1; i < sound.size(); ++i)
    if (sound[i - 1] < mean && sound[i] >= mean)
      crossings.push_back(double(i - 1) + (mean - sound[i - 1]) / double(sound[i] - sound[i - 1]));
  if (crossings.size() < 3) return tone;
  tone.hz = double(crossings.size() - 1) * WAV_RATE / (crossings.back() - crossings.front());
  tone.shortest = 1e9;
  for (size_t i = 1; i < crossings.size(); ++i) {
    tone.shortest = std::min(tone.shortest, crossings[i] - crossings[i - 1]);
    tone.longest = std::max(tone.longest, crossings[i] - crossings[i - 1]);
  }
  return tone;
}

std::string result() { return reinterpret_cast<const char*>(test::console().memory.base() + RESULT); }

TEST(Ym2151Carts, AVoiceSoundsAtItsKeyCodeAndFractionWithTheLfoAndStopsAtKeyOff) {
  // The chip's formula: key code 0x4A (A of octave 4) is 440 Hz on a
  // 3.579545 MHz chip, and each of a semitone's 64 fractions 1/768 octave.
  struct Window {
    const char* what;
    size_t first, last;
    double hz;  // 0: silence
    bool vibrato;
  };
  const Window windows[] = {
      {"key code 0x4A", 10, 60, 440.0, false},
      {"fraction 32", 70, 120, 440.0 * std::pow(2.0, 32.0 / 768.0), false},
      {"LFO phase modulation", 130, 180, 0, true},
      {"released", 185, 200, 0, false},
  };
  test::TempDir dir;
  const std::string wav = dir.file("tone.wav");
  const std::string line = test::playCartridge(CARTS + "/ymtone.a78", 200, {"--wav", wav});
  EXPECT_NE(line.find(" ym2151=1 covox=0 xm=0"), std::string::npos) << line;
  const test::Bytes sound = test::readFile(wav);
  for (const Window& w : windows) {
    SCOPED_TRACE(w.what);
    const test::Bytes part = frames(sound, w.first, w.last);
    ASSERT_FALSE(part.empty());
    const Tone tone = measure(part);
    if (w.hz > 0) {
      EXPECT_NEAR(tone.hz, w.hz * WAV_TIME, w.hz * 0.002);
      EXPECT_LT(tone.longest - tone.shortest, 3.0)
          << "a steady pitch (the 8 bits blur a crossing by a sample)";
    } else if (w.vibrato) {
      EXPECT_GT(tone.longest / tone.shortest, 1.2) << "the pitch swings";
    } else {
      EXPECT_EQ(*std::min_element(part.begin(), part.end()), *std::max_element(part.begin(), part.end()))
          << "silence after the release";
    }
  }
}

TEST(Ym2151Carts, TimerAInterruptsAtItsPeriodAndCovoxIsHeardAtItsLevels) {
  test::TempDir dir;
  const std::string wav = dir.file("timer.wav");
  const std::string line = test::playCartridge(CARTS + "/ymtimer.a78", 160, {"--wav", wav});
  EXPECT_NE(line.find(" ym2151=1 covox=1 xm=0"), std::string::npos) << line;
  const test::Bytes part = frames(test::readFile(wav), 100, 160);
  ASSERT_FALSE(part.empty());
  // Each interrupt flips the DAC: its changes are timer A's overflows,
  // 64 x (1024 - 464) chip clocks apart.
  std::vector<size_t> changes;
  for (size_t i = 1; i < part.size(); ++i)
    if (part[i] != part[i - 1]) changes.push_back(i);
  ASSERT_GT(changes.size(), 10u);
  const double rate = double(changes.size() - 1) * WAV_RATE / double(changes.back() - changes.front());
  EXPECT_NEAR(rate, 3579545.0 / (64 * (1024 - 464)) * WAV_TIME, 0.1);
  // The interrupts the program counted: one per overflow since it started.
  const uint32_t counted = uint32_t(test::console().memory.base()[RESULT]) |
                           uint32_t(test::console().memory.base()[RESULT + 1]) << 8;
  EXPECT_NEAR(double(counted), 160 / 60.0 * 3579545.0 / (64 * (1024 - 464)) * WAV_TIME, 2.0);
  // The TIA (0..480 mix units), the YM2151 (+-480) and COVOX (-512..508)
  // sound: the WAV's levels are 128 (silence) and the mix shifted right by
  // 4, which fits the widest side (1468) in 127. 0x40 and 0xC0 are 256 units
  // either side of COVOX's middle.
  EXPECT_EQ(std::set<uint8_t>(part.begin(), part.end()),
            (std::set<uint8_t>{128 - (256 >> 4), 128 + (256 >> 4)}));
}

TEST(Ym2151Carts, TheXmControlRegisterSwitchesTheYm2151AndThePokeyOntoTheBus) {
  test::TempDir dir;
  const std::string wav = dir.file("xm.wav");
  const std::string line = test::playCartridge(CARTS + "/ymxm.a78", 130, {"--wav", wav});
  EXPECT_NE(line.find(" missing=xm-ram+xm-registers "), std::string::npos) << line;
  EXPECT_NE(line.find(" ym2151=1 covox=0 xm=1"), std::string::npos) << line;
  // No POKEY with the register 0, one once bit 4 is set.
  EXPECT_EQ(result(), "NP");
  const test::Bytes sound = test::readFile(wav);
  const test::Bytes off = frames(sound, 5, 59);
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(*std::min_element(off.begin(), off.end()), *std::max_element(off.begin(), off.end()))
      << "the voice written while the YM2151 was off the bus never sounds";
  EXPECT_NEAR(measure(frames(sound, 70, 130)).hz, 440.0 * WAV_TIME, 1.0);
}

TEST(Ym2151Carts, AStateTakenMidNoteReplaysToTheSameSound) {
  // Mid-note, with the LFO swinging; and mid-way through a timer period.
  struct Case {
    const char* cartridge;
    uint32_t saved_at;
  };
  const Case cases[] = {{"ymtone.a78", 150}, {"ymtimer.a78", 97}};
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cartridge);
    const std::string whole = dir.file("whole.wav"), state = dir.file("mid.state"),
                      rest = dir.file("rest.wav");
    test::playCartridge(CARTS + "/" + c.cartridge, c.saved_at + 40, {"--wav", whole});
    test::playCartridge(CARTS + "/" + c.cartridge, c.saved_at, {"--save-state", state});
    test::playCartridge(CARTS + "/" + c.cartridge, 40, {"--load-state", state, "--wav", rest});
    const test::Bytes after = frames(test::readFile(whole), c.saved_at, c.saved_at + 40);
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(frames(test::readFile(rest), 0, 40) == after);
  }
}

// Plays the cartridge on two consoles at the rate, one running the chip's
// lines together as it does, the other one line at a time (a trace hook makes
// it), and asserts that every frame's samples are the same; loudest is the
// largest sample heard.
void compareLinesTogetherWithOneByOne(const char* cartridge, FmRate rate, int& loudest) {
  auto together = std::make_unique<Console>(), alone = std::make_unique<Console>();
  for (Console* c : {together.get(), alone.get()}) {
    c->setFmRate(rate);
    ASSERT_TRUE(c->loadCartridge(CARTS + "/" + cartridge));
    EXPECT_EQ(c->fmRate(), rate) << "the load's reset keeps it";
  }
  alone->setTraceHook([](void*) {}, nullptr);
  loudest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    together->runFrame(MachineInput{});
    alone->runFrame(MachineInput{});
    const int count = together->region.state.tia_sample_count;
    const int16_t* a = together->ym2151.samples;
    const int16_t* b = alone->ym2151.samples;
    ASSERT_TRUE(std::equal(a, a + count, b)) << "frame " << frame;
    for (int i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(int(a[i])));
  }
}

TEST(Ym2151Carts, LinesRunTogetherMakeTheSamplesOfLinesRunOneByOne) {
  // The chip runs the lines it is not accessed in together; a trace hook
  // makes it run each line at the line's end. Each frame's samples must be
  // the same either way, for a driver that waits on the busy flag (ymtone),
  // one the timer interrupts (ymtimer, silent), one that switches the chip
  // on and off the bus (ymxm) and eight channels sustained (ymeight).
  struct Case {
    const char* cartridge;
    bool heard;
  };
  const Case cases[] = {
      {"ymtone.a78", true}, {"ymtimer.a78", false}, {"ymxm.a78", true}, {"ymeight.a78", true}};
  for (const auto& [cartridge, heard] : cases) {
    SCOPED_TRACE(cartridge);
    int loudest = 0;
    ASSERT_NO_FATAL_FAILURE(compareLinesTogetherWithOneByOne(cartridge, FmRate::FULL, loudest));
    if (heard) {
      EXPECT_GT(loudest, 1000) << "the cartridge is heard";
    }
  }
}

// --fm-rate half, the handheld's: the chip works its wave out once a pair
// of samples, so the cartridges' notes keep their pitch, the timer its
// interrupts, and a state saved at the full rate plays on at the half.
TEST(Ym2151Carts, AtHalfRateNotesKeepTheirPitchTimersTheirInterruptsAndStatesPlayOn) {
  test::TempDir dir;
  const std::string tone_full = dir.file("full.wav"), tone_half = dir.file("half.wav");
  test::playCartridge(CARTS + "/ymtone.a78", 200, {"--wav", tone_full});
  test::playCartridge(CARTS + "/ymtone.a78", 200, {"--fm-rate", "half", "--wav", tone_half});
  const test::Bytes full = test::readFile(tone_full), half = test::readFile(tone_half);
  EXPECT_NE(full, half) << "the half rate makes its own samples";
  const struct {
    size_t first, last;
    double hz;
  } notes[] = {{10, 60, 440.0}, {70, 120, 440.0 * std::pow(2.0, 32.0 / 768.0)}};
  for (const auto& note : notes) {
    SCOPED_TRACE(note.hz);
    const Tone tone = measure(frames(half, note.first, note.last));
    EXPECT_NEAR(tone.hz, note.hz * WAV_TIME, note.hz * 0.002);
    EXPECT_LT(tone.longest - tone.shortest, 3.0);
  }
  const test::Bytes released = frames(half, 185, 200);
  ASSERT_FALSE(released.empty());
  EXPECT_EQ(*std::min_element(released.begin(), released.end()),
            *std::max_element(released.begin(), released.end()));

  // ymtimer's chip is silent: at either rate its interrupts flip COVOX at
  // the same instants and the program counts the same number of them.
  const std::string timer_full = dir.file("timer_full.wav"), timer_half = dir.file("timer_half.wav");
  test::playCartridge(CARTS + "/ymtimer.a78", 160, {"--wav", timer_full});
  auto counted = [] {
    const uint8_t* result = test::console().memory.base() + RESULT;
    return uint32_t(result[0]) | uint32_t(result[1]) << 8;
  };
  const uint32_t counted_full = counted();
  EXPECT_GT(counted_full, 10u);
  test::playCartridge(CARTS + "/ymtimer.a78", 160, {"--fm-rate", "half", "--wav", timer_half});
  EXPECT_EQ(counted(), counted_full);
  EXPECT_TRUE(test::readFile(timer_half) == test::readFile(timer_full));

  // A state saved at the full rate, mid-note, plays on at the half rate.
  const std::string state = dir.file("full.state"), rest = dir.file("rest.wav");
  test::playCartridge(CARTS + "/ymtone.a78", 20, {"--save-state", state});
  test::playCartridge(CARTS + "/ymtone.a78", 40, {"--load-state", state, "--fm-rate", "half", "--wav", rest});
  const test::Bytes after = frames(test::readFile(rest), 0, 40);
  EXPECT_NEAR(measure(after).hz, 440.0 * WAV_TIME, 440.0 * 0.002);
}

TEST(Ym2151Carts, AtHalfRateLinesRunTogetherMakeTheSamplesOfLinesRunOneByOne) {
  for (const char* cartridge : {"ymtone.a78", "ymeight.a78"}) {
    SCOPED_TRACE(cartridge);
    int loudest = 0;
    ASSERT_NO_FATAL_FAILURE(compareLinesTogetherWithOneByOne(cartridge, FmRate::HALF, loudest));
    EXPECT_GT(loudest, 1000);
  }
}

}  // namespace
