// The sound path: frames pushed as the main loop does and drained by calling
// the callback as the device would, on a simulated timeline; the ring alone
// through samples queued straight into it.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Audio.h"
#include "Cartridge.h"
#include "Platform.h"
#include "Pokey.h"
#include "Region.h"
#include "Session.h"
#include "Settings.h"
#include "Spectrum.h"
#include "Tia.h"
#include "Ticks.h"

namespace {

using namespace spectrum;

constexpr int32_t FRAMES_PER_SECOND = 60;
constexpr int32_t DEVICE_BUFFER = 1024;

// What the device would hear of a sample after the volume scaling.
int32_t heard(int32_t sample) {
  return sample * (volume_get() * SDL_MIX_MAXVOLUME / 100) / SDL_MIX_MAXVOLUME;
}

std::vector<int16_t> drain(int32_t samples) {
  std::vector<int16_t> out(size_t(samples),
                           int16_t(0x5555));  // not zero: the callback must write every sample
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(out.data()), samples * 2);
  return out;
}

void set_levels(SampleBuffer& buffer, uint8_t level) { buffer.fill(level); }

struct Playback {
  std::vector<int16_t> output;      // everything the device played
  std::vector<int32_t> fill_after;  // the ring's fill after each push
};

// Runs frames through the ring: a frame every 1/60 s, a 1024-sample callback
// whenever a device playing at 44100 x speed wants one.
Playback simulate(int frames, double speed, const std::function<void(int)>& prepare) {
  Playback run;
  int frame = 0;
  long callback = 0;
  const double callback_period = double(DEVICE_BUFFER) / (AUDIO_DEVICE_RATE * speed);
  while (frame < frames) {
    if (double(frame) / FRAMES_PER_SECOND <= double(callback) * callback_period) {
      prepare(frame);
      audio_push_frame();
      run.fill_after.push_back(audio_stats().fill);
      ++frame;
    } else {
      std::vector<int16_t> out = drain(DEVICE_BUFFER);
      run.output.insert(run.output.end(), out.begin(), out.end());
      ++callback;
    }
  }
  return run;
}

// Rising crossings of zero (the centred output's middle) a second, after the
// first second.
double rising_crossings_per_second(const std::vector<int16_t>& output) {
  const size_t first = AUDIO_DEVICE_RATE;
  int rises = 0;
  for (size_t i = first + 1; i < output.size(); ++i)
    if (output[i - 1] < 0 && output[i] >= 0) ++rises;
  return rises / (double(output.size() - first - 1) / AUDIO_DEVICE_RATE);
}

// A frame's worth of device samples, all of one value.
void queue_frame(int16_t value) {
  const std::vector<int16_t> frame(size_t(AUDIO_DEVICE_RATE / FRAMES_PER_SECOND), value);
  audio_queue(frame.data(), int32_t(frame.size()));
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_set_startup_values();
    session().console().cartridge.info.pokey = false;
    session().console().tia.samples.fill(0);
    session().console().pokey.samples.fill(0);
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
    // The engine the program starts on, whichever an earlier test chose.
    ASSERT_TRUE(audio_use_engine(resampler_default_engine()));
    ASSERT_GT(volume_get(), 0);
  }
};

TEST_F(AudioTest, SteadySquareWaveComesOutAtItsFrequency) {
  // Levels alternate between 0 and 60 every half period; the phase runs on
  // across frames, as the chip's would.
  struct Case {
    int period;  // in levels, at 31440 levels a second
  } cases[] = {{40}, {262}, {9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
    long position = 0;
    Playback run = simulate(600, 1.0, [&](int) {
      for (int i = 0; i < SAMPLES_PER_FRAME; ++i, ++position)
        session().console().tia.samples[size_t(i)] = (position % c.period) < c.period / 2 ? 60 : 0;
    });
    const double expected = 31440.0 / c.period;
    EXPECT_NEAR(rising_crossings_per_second(run.output), expected, expected * 0.01);
  }
}

TEST_F(AudioTest, FillStaysNearItsTargetWhenTheDeviceClockDisagrees) {
  const int32_t target = audio_stats().target_fill;
  constexpr int SETTLE = 1200;  // 20 s for the rate control to find its level
  constexpr int FRAMES = 7200;  // then 100 s: without the control, 0.2 % is 8820 samples of drift
  for (double speed : {0.998, 1.0, 1.002}) {
    SCOPED_TRACE(speed);
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
    set_levels(session().console().tia.samples, 30);
    uint32_t settled_underruns = 0;
    Playback run = simulate(FRAMES, speed, [&](int frame) {
      if (frame == SETTLE) settled_underruns = audio_stats().underruns;
    });
    EXPECT_EQ(audio_stats().underruns, settled_underruns);
    EXPECT_EQ(audio_stats().dropped, 0u);
    auto average = [&](size_t from, size_t to) {
      long sum = 0;
      for (size_t i = from; i < to; ++i) sum += run.fill_after[i];
      return double(sum) / double(to - from);
    };
    const auto [low, high] = std::minmax_element(run.fill_after.begin() + SETTLE, run.fill_after.end());
    EXPECT_GT(*low, DEVICE_BUFFER / 2);
    EXPECT_LT(*high, 2 * target);
    // The last ten seconds' average fill is the first ten's: no drift.
    EXPECT_NEAR(average(SETTLE, SETTLE + 600), average(FRAMES - 600, FRAMES), target * 0.02);
    EXPECT_NEAR(average(SETTLE, FRAMES), target, target * 0.4);
  }
}

// With the device in step the ratio is left alone from the start on,
// whatever fill the frames and the callbacks happen to settle at: a ratio
// steered thousands of ppm off and slowly back is a pitch that wanders for
// many seconds after every start. Both starts: the ring's set-up, and a
// resume after frames piled up while the device stood still (the menu closed
// with sound off), which must not leave the nudge that the piling up asked
// for. A fill that settled above the target comes down to it through the
// silence that follows a sound (the level held, the high-pass at rest).
TEST_F(AudioTest, RatioStaysPutAfterAStartWhenTheClocksAgree) {
  struct Case {
    const char* name;
    int piled_frames;  // pushed before the resume, no device playing
  } cases[] = {{"set-up", 0}, {"resume", 200}};
  constexpr int MEASURED_FROM = 64, FRAMES = 1200;  // after the start's first second, 20 s
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
    set_levels(session().console().tia.samples, 30);
    if (c.piled_frames > 0) {
      for (int i = 0; i < c.piled_frames; ++i) audio_push_frame();
      audio_resume();
    }
    int32_t worst_ppm = 0;
    const Playback run = simulate(FRAMES, 1.0, [&](int frame) {
      if (frame >= MEASURED_FROM) worst_ppm = std::max(worst_ppm, std::abs(audio_stats().rate_ppm));
    });
    EXPECT_LT(worst_ppm, 60);  // 0.1 cents
    EXPECT_EQ(audio_stats().underruns, 0u);
    long late_fill = 0;
    for (int i = FRAMES - 600; i < FRAMES; ++i) late_fill += run.fill_after[size_t(i)];
    EXPECT_NEAR(double(late_fill) / 600, audio_stats().target_fill, audio_stats().target_fill * 0.02);
  }
}

TEST_F(AudioTest, CallbackPlaysEverySampleOnceInOrder) {
  // Each frame's level is higher than the last, so the played samples never
  // fall: a sample played twice after a newer one, or a slot of the ring not
  // yet rewritten, would show as a step down.
  int frame = 0;
  std::vector<int16_t> played;
  const int chunks[] = {301, 777, 64, 1500, 1100};
  for (int round = 0; round < 120; ++round) {
    queue_frame(int16_t(++frame * 100));
    std::vector<int16_t> out = drain(chunks[round % 5]);
    played.insert(played.end(), out.begin(), out.end());
  }
  while (audio_stats().fill > 0) {
    std::vector<int16_t> out = drain(333);
    played.insert(played.end(), out.begin(), out.end());
  }
  ASSERT_GT(played.size(), 16384u * 2);  // past the ring's end more than once
  for (size_t i = 1; i < played.size(); ++i) ASSERT_LE(played[i - 1], played[i]) << "sample " << i;
  EXPECT_EQ(played.back(), heard(120 * 100));
}

TEST_F(AudioTest, UnderrunRepeatsTheLastSample) {
  drain(audio_stats().fill);  // the silence the ring starts with
  queue_frame(25600);
  const int32_t frame_samples = audio_stats().fill;
  const uint32_t underruns = audio_stats().underruns;

  std::vector<int16_t> out = drain(frame_samples + 300);
  const int16_t last = out[size_t(frame_samples - 1)];
  EXPECT_EQ(last, heard(25600));
  for (int32_t i = frame_samples; i < frame_samples + 300; ++i) ASSERT_EQ(out[size_t(i)], last) << i;
  EXPECT_EQ(audio_stats().underruns, underruns + 300);

  // New samples are played from where the written ones ended, none skipped.
  std::vector<int16_t> ramp(500);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 10);
  audio_queue(ramp.data(), int32_t(ramp.size()));
  out = drain(audio_stats().fill);
  ASSERT_EQ(out.size(), ramp.size());
  for (size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(out[i], heard(ramp[i])) << i;
}

TEST_F(AudioTest, SoundDisabledPlaysZerosAndStillDrainsTheRing) {
  audio_set_output(false, volume_get());
  queue_frame(25600);
  queue_frame(25600);
  const int32_t fill = audio_stats().fill;
  std::vector<int16_t> out = drain(DEVICE_BUFFER);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(audio_stats().fill, fill - DEVICE_BUFFER);

  audio_set_output(true, volume_get());
  drain(audio_stats().fill - 10);
  out = drain(10);
  EXPECT_EQ(out.back(), heard(25600));
}

// Opening the menu mid-note ramps the sound down before the device stops,
// and closing it ramps the sound up again: the largest move from one sample
// to the next is a ramp's step, never the cut from the middle of a wave to
// silence and back. The ring drains on through the silence as at any time.
TEST_F(AudioTest, PauseAndResumeRampTheSoundInsteadOfCuttingIt) {
  constexpr int16_t VALUE = 25600;  // the wave's top, held
  for (int i = 0; i < 4; ++i) queue_frame(VALUE);
  drain(audio_stats().fill - 3 * AUDIO_FADE_SAMPLES);
  std::vector<int16_t> played = drain(10);
  audio_fade_out();
  const int32_t fill = audio_stats().fill;
  const std::vector<int16_t> fading = drain(AUDIO_FADE_SAMPLES + 100);
  played.insert(played.end(), fading.begin(), fading.end());
  EXPECT_EQ(audio_stats().fill, fill - AUDIO_FADE_SAMPLES - 100);
  for (size_t i = played.size() - 100; i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;

  audio_resume();
  for (int i = 0; i < 4; ++i) queue_frame(VALUE);
  const std::vector<int16_t> rising = drain(3 * AUDIO_FADE_SAMPLES);
  played.insert(played.end(), rising.begin(), rising.end());
  EXPECT_EQ(played.back(), heard(VALUE));
  const int32_t ramp_step = heard(VALUE) / AUDIO_FADE_SAMPLES + 1;
  for (size_t i = 1; i < played.size(); ++i) ASSERT_LE(std::abs(played[i] - played[i - 1]), ramp_step) << i;
}

TEST_F(AudioTest, TiaAndPokeyMixWithoutWrapping) {
  // The loudest sound each set of chips can make, started from silence and
  // stopped a second later, rises to its full level and falls as far below 0
  // (the high-pass lets each edge through whole), and with the ringing of its
  // band-limited edges it still fits the 16-bit range: it neither clips nor
  // wraps.
  volume_set_level(100);  // the callback passes the samples as they are
  audio_set_output(true, volume_get());
  struct Loudest {
    const char* name;
    int pokeys;
    int32_t level_times_scale;  // the mix's loudest level at its scale
  } loudest[] = {
      {"TIA", 0, 240 * 124}, {"TIA and POKEY", 1, 180 * 165}, {"TIA and two POKEYs", 2, 150 * 198}};
  for (const Loudest& c : loudest) {
    SCOPED_TRACE(c.name);
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
    Console& console = session().console();
    console.cartridge.info.pokey = c.pokeys > 0;
    console.pokey.setChipCount(c.pokeys);
    const Playback run = simulate(120, 1.0, [](int frame) {
      Console& console = session().console();
      set_levels(console.tia.samples, frame < 60 ? 120 : 0);
      for (SampleBuffer& levels : console.pokey.chip_samples) set_levels(levels, frame < 60 ? 248 : 8);
    });
    const auto [trough, peak] = std::minmax_element(run.output.begin(), run.output.end());
    EXPECT_GT(*peak, c.level_times_scale);
    EXPECT_LT(*trough, -c.level_times_scale * 9 / 10);
    EXPECT_LT(*peak, INT16_MAX);
    EXPECT_GT(*trough, INT16_MIN + 1);  // SDL's mixer limits to -32767
  }
  session().console().pokey.setChipCount(1);
}

TEST_F(AudioTest, PushingWithoutADeviceDropsTheOldestAndKeepsTheDelayBounded) {
  set_levels(session().console().tia.samples, 10);
  for (int i = 0; i < 200; ++i) audio_push_frame();
  const AudioStats stats = audio_stats();
  EXPECT_LE(stats.fill, 3 * stats.target_fill);
  EXPECT_GT(stats.dropped, 0u);
  // The newest samples are the ones kept.
  queue_frame(5120);
  std::vector<int16_t> out = drain(audio_stats().fill);
  EXPECT_EQ(out.back(), heard(5120));
}

// Runs the TIA on its own, a frame at a time (two clocks a line), into the
// levels audio_push_frame takes.
void play_tia_frame() {
  Console& console = session().console();
  for (int line = 0; line < console.region.state.lines_per_frame; ++line) console.tia.process(2);
}

void set_tia_tone(const TiaTone& tone) {
  Tia& tia = session().console().tia;
  tia.writeRegister(Tia::AUDC0, tone.control);
  tia.writeRegister(Tia::AUDF0, tone.divider);
  tia.writeRegister(Tia::AUDV0, tone.volume);
}

// The whole path, on every engine: the TIA's registers, its levels pushed
// frame by frame, the callback's output.
class AudioPathTest : public AudioTest, public ::testing::WithParamInterface<ResamplerEngine> {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    session().console().region.reset();
    session().console().tia.reset();
    ASSERT_TRUE(audio_use_engine(GetParam()));
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, AudioPathTest,
                         ::testing::Values(ResamplerEngine::LIBRARY, ResamplerEngine::STEPS),
                         [](const ::testing::TestParamInfo<ResamplerEngine>& info) {
                           return info.param == ResamplerEngine::STEPS ? "Steps" : "Library";
                         });

double mean(const std::vector<int16_t>& samples, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i) sum += samples[i];
  return sum / double(count);
}

// The default cartridge's note (AUDC 4, AUDF 12: 1209 Hz) and a high one,
// played as the device plays: everything the device hears that the chips'
// stream does not hold stays 70 dB below the note, and the wave is centred.
TEST_P(AudioPathTest, TiaToneComesOutWithoutSpursAndCentred) {
  constexpr size_t SPECTRUM_SIZE = 32768;  // 0.74 s: 1.35 Hz bins
  // Half a minute for the rate control to find its level after the start,
  // a second more for the spectrum.
  constexpr int SETTLE_FRAMES = 1800, FRAMES = 1860;
  const TiaTone tones[] = {{4, 12, 8}, {4, 1, 15}};
  for (const TiaTone& tone : tones) {
    SCOPED_TRACE(testing::Message() << "AUDF " << int(tone.divider));
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
    set_tia_tone(tone);
    std::vector<int32_t> nudges;
    const Playback run = simulate(FRAMES, 1.0, [&](int frame) {
      play_tia_frame();
      if (frame >= SETTLE_FRAMES) nudges.push_back(audio_stats().rate_ppm);
    });
    ASSERT_GE(run.output.size(), SPECTRUM_SIZE);
    const size_t from = run.output.size() - SPECTRUM_SIZE;
    // Settled, the rate control leaves the ratio alone; its nudge raises
    // every frequency a little, the note's and the chips' band's.
    ASSERT_EQ(*std::min_element(nudges.begin(), nudges.end()),
              *std::max_element(nudges.begin(), nudges.end()));
    const double speed = 1 + nudges.front() / 1e6;
    const double note_hz = 31440.0 / (2 * (tone.divider + 1)) * speed;
    const Spurs spurs =
        find_spurs(spectrum_db(run.output, from, SPECTRUM_SIZE), AUDIO_DEVICE_RATE, note_hz, 15720 * speed);
    EXPECT_LT(spurs.worst_db - spurs.note_db, -70) << "at " << spurs.worst_hz << " Hz";

    // Centred: no offset over whole periods, and as far above 0 as below.
    const int32_t swing = heard(tone.volume * 4 * TIA_LEVEL_SCALE);  // AUDV v is a level of 4 v
    const double period = AUDIO_DEVICE_RATE / note_hz;
    EXPECT_NEAR(mean(run.output, from, size_t(std::lround(period * 100))), 0, swing * 0.001);
    const auto [low, high] = std::minmax_element(run.output.begin() + long(from), run.output.end());
    EXPECT_NEAR(*high + *low, 0, swing * 0.02);
  }
}

// A note started and stopped, as a game does with AUDV: after each edge the
// wave centres itself within the high-pass's few milliseconds, and once the
// note has stopped the output settles at exactly 0, the silence it started
// from, so the next note starts without a step.
TEST_P(AudioPathTest, NoteStartsAndStopsAroundZero) {
  constexpr int QUIET = 10, NOTE = 60;
  static constexpr TiaTone TONE{4, 12, 8};
  const Playback run = simulate(QUIET + NOTE + 60, 1.0, [](int frame) {
    set_tia_tone(
        {TONE.control, TONE.divider, uint8_t(frame >= QUIET && frame < QUIET + NOTE ? TONE.volume : 0)});
    play_tia_frame();
  });
  const size_t frame_samples = AUDIO_DEVICE_RATE / FRAMES_PER_SECOND;
  const size_t start =
      size_t(DEVICE_BUFFER * 2 + QUIET * frame_samples);  // the ring's first silence, then the quiet
  const size_t stop = start + NOTE * frame_samples;
  const int32_t swing = heard(TONE.volume * 4 * TIA_LEVEL_SCALE);
  const size_t period = 73;  // 44100 / 1209 Hz x 2, two periods near enough
  for (size_t at : {start, stop}) {
    SCOPED_TRACE(at == start ? "start" : "stop");
    const size_t centred = at + AUDIO_DEVICE_RATE / 10;  // 100 ms on
    EXPECT_NEAR(mean(run.output, centred, period), 0, swing * 0.01);
  }
  for (size_t i = 0; i < start - 64; ++i) ASSERT_EQ(run.output[i], 0) << i;
  EXPECT_EQ(run.output.back(), 0);
  EXPECT_EQ(mean(run.output, run.output.size() - frame_samples, frame_samples), 0);
}

// The machine's rate decides the pitch: the same levels taken at the PAL
// console's rate make a lower note, and each frame's levels still fill the
// device's share of a frame. A rate that is no rate is refused and the one
// in use kept.
TEST_F(AudioTest, SourceRateSetsThePitch) {
  struct Case {
    int32_t rate, frames_per_second;
  } cases[] = {{31440, 60}, {31300, 50}, {31440, 60}};
  constexpr int PERIOD = 40;  // levels
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ASSERT_TRUE(audio_set_source_rate(c.rate));
    EXPECT_FALSE(audio_set_source_rate(0));
    EXPECT_FALSE(audio_set_source_rate(-31440));
    EXPECT_EQ(audio_stats().source_rate, c.rate);
    const int32_t levels_per_frame = c.rate / c.frames_per_second;
    const int32_t device_share = AUDIO_DEVICE_RATE / c.frames_per_second;
    std::vector<uint8_t> frame(static_cast<size_t>(levels_per_frame));
    long position = 0;
    std::vector<int16_t> output;
    // The device takes its share of a frame before each one comes, so the
    // fill stays at its target and the rate control keeps the ratio as it is.
    for (int i = 0; i < 3 * c.frames_per_second; ++i) {
      const std::vector<int16_t> out = drain(device_share);
      output.insert(output.end(), out.begin(), out.end());
      for (uint8_t& level : frame) level = (position++ % PERIOD) < PERIOD / 2 ? 60 : 0;
      const int32_t before = audio_stats().fill;
      audio_store(frame.data(), int32_t(frame.size()));
      EXPECT_NEAR(audio_stats().fill - before, device_share, 1);
    }
    EXPECT_EQ(audio_stats().rate_ppm, 0);
    const double expected = double(c.rate) / PERIOD;
    EXPECT_NEAR(rising_crossings_per_second(output), expected, expected * 0.002);
  }
}

class AudioDeviceTest : public ::testing::Test {
 protected:
  static uint32_t now_ms() { return 0; }
  static void sleep_ms(uint32_t) {}
  static uint64_t now_us() { return 0; }
  void SetUp() override {
    settings_set_startup_values();
    ticks_set_source(&fake);  // audio_open's one-second wait
    // Never a real sound card, whatever the environment says.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    had_driver = driver != nullptr;
    if (driver) saved_driver = driver;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ticks_set_source(nullptr);
    if (had_driver)
      setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }
  const TickSource fake = {now_ms, sleep_ms, now_us};
  bool had_driver = false;
  std::string saved_driver;
};

TEST_F(AudioDeviceTest, OpensTheDeviceItAsksFor) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  EXPECT_TRUE(audio_open());
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
  EXPECT_EQ(audio_stats().target_fill, 2 * DEVICE_BUFFER);
  audio_pause();
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);
  audio_set_output(false, volume_get());
  audio_resume();
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);  // sound off: stays paused
  audio_set_output(true, volume_get());
  audio_resume();
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
}

TEST_F(AudioDeviceTest, DeviceThatCannotOpenIsReportedAndThePushGoesOn) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(audio_open());
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message.rfind("Couldn't open sound: ", 0), 0u) << message;
  EXPECT_EQ(message.back(), '\n');
  const int32_t fill = audio_stats().fill;
  audio_push_frame();
  EXPECT_GT(audio_stats().fill, fill);
}

}  // namespace
