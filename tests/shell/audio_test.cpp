// The audio ring: frames pushed as the main loop does and drained by calling
// the callback as the device would, on a simulated timeline.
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
#include "Settings.h"
#include "Tia.h"
#include "Ticks.h"

namespace {

constexpr int32_t FRAMES_PER_SECOND = 60;
constexpr int32_t DEVICE_BUFFER = 1024;

// What the device would hear of a sample after the volume scaling.
int32_t heard(int32_t sample) { return sample * (volume_get() * SDL_MIX_MAXVOLUME / 100) / SDL_MIX_MAXVOLUME; }

std::vector<int16_t> drain(int32_t samples) {
  std::vector<int16_t> out(size_t(samples), int16_t(0x5555));  // not zero: the callback must write every sample
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(out.data()), samples * 2);
  return out;
}

void set_levels(SampleBuffer& buffer, uint8_t level) { buffer.fill(level); }

struct Playback {
  std::vector<int16_t> output;       // everything the device played
  std::vector<int32_t> fill_after;   // the ring's fill after each push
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

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_set_startup_values();
    Cartridge::info.pokey = false;
    Tia::samples.fill(0);
    Pokey::samples.fill(0);
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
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
        Tia::samples[size_t(i)] = (position % c.period) < c.period / 2 ? 60 : 0;
    });
    // Rising crossings of the middle level, after the first second.
    const int32_t middle = heard(60 * TIA_LEVEL_SCALE) / 2;
    const size_t first = AUDIO_DEVICE_RATE;
    int rises = 0;
    for (size_t i = first + 1; i < run.output.size(); ++i)
      if (run.output[i - 1] < middle && run.output[i] >= middle) ++rises;
    const double seconds = double(run.output.size() - first - 1) / AUDIO_DEVICE_RATE;
    const double expected = 31440.0 / c.period;
    EXPECT_NEAR(rises / seconds, expected, expected * 0.01);
  }
}

TEST_F(AudioTest, FillStaysNearItsTargetWhenTheDeviceClockDisagrees) {
  const int32_t target = audio_stats().target_fill;
  constexpr int SETTLE = 1200;   // 20 s for the rate control to find its level
  constexpr int FRAMES = 7200;   // then 100 s: without the control, 0.2 % is 8820 samples of drift
  for (double speed : {0.998, 1.0, 1.002}) {
    SCOPED_TRACE(speed);
    audio_init_ring(AUDIO_DEVICE_RATE, DEVICE_BUFFER);
    set_levels(Tia::samples, 30);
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

TEST_F(AudioTest, CallbackPlaysEverySampleOnceInOrder) {
  // Each frame's level is higher than the last, so the played samples never
  // fall: a sample played twice after a newer one, or a slot of the ring not
  // yet rewritten, would show as a step down.
  int frame = 0;
  std::vector<int16_t> played;
  const int chunks[] = {301, 777, 64, 1500, 1100};
  for (int round = 0; round < 120; ++round) {
    set_levels(Tia::samples, uint8_t(++frame));
    audio_push_frame();
    std::vector<int16_t> out = drain(chunks[round % 5]);
    played.insert(played.end(), out.begin(), out.end());
  }
  while (audio_stats().fill > 0) {
    std::vector<int16_t> out = drain(333);
    played.insert(played.end(), out.begin(), out.end());
  }
  ASSERT_GT(played.size(), 16384u * 2);  // past the ring's end more than once
  for (size_t i = 1; i < played.size(); ++i) ASSERT_LE(played[i - 1], played[i]) << "sample " << i;
  EXPECT_EQ(played.back(), heard(120 * TIA_LEVEL_SCALE));
}

TEST_F(AudioTest, UnderrunRepeatsTheLastSample) {
  drain(audio_stats().fill);  // the silence the ring starts with
  set_levels(Tia::samples, 100);
  audio_push_frame();
  const int32_t frame_samples = audio_stats().fill;
  ASSERT_NEAR(frame_samples, AUDIO_DEVICE_RATE / FRAMES_PER_SECOND, 5);
  const uint32_t underruns = audio_stats().underruns;

  std::vector<int16_t> out = drain(frame_samples + 300);
  const int16_t last = out[size_t(frame_samples - 1)];
  EXPECT_EQ(last, heard(100 * TIA_LEVEL_SCALE));  // a level of 100 is 25600
  for (int32_t i = frame_samples; i < frame_samples + 300; ++i) ASSERT_EQ(out[size_t(i)], last) << i;
  EXPECT_EQ(audio_stats().underruns, underruns + 300);

  // New samples are played from where the written ones ended, none skipped.
  set_levels(Tia::samples, 50);
  audio_push_frame();
  out = drain(audio_stats().fill);
  EXPECT_LT(out.front(), last);
  EXPECT_GT(out.front(), heard(50 * TIA_LEVEL_SCALE));  // half-way from 100 to 50
  EXPECT_EQ(out.back(), heard(50 * TIA_LEVEL_SCALE));
}

TEST_F(AudioTest, SoundDisabledPlaysZerosAndStillDrainsTheRing) {
  settings.sound_on = 0;
  set_levels(Tia::samples, 100);
  audio_push_frame();
  audio_push_frame();
  const int32_t fill = audio_stats().fill;
  std::vector<int16_t> out = drain(DEVICE_BUFFER);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(audio_stats().fill, fill - DEVICE_BUFFER);

  settings.sound_on = 1;
  drain(audio_stats().fill - 10);
  out = drain(10);
  EXPECT_EQ(out.back(), heard(100 * TIA_LEVEL_SCALE));
}

TEST_F(AudioTest, TiaAndPokeyMixWithoutWrapping) {
  struct Case {
    uint8_t tia, pokey, mixed;
  } cases[] = {
      {120, 248, 184},  // wrapping modulo 256 would give 56
      {0, 8, 4},        // POKEY's silence
      {60, 100, 80},
      {255, 255, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(audio_mix_levels(c.tia, c.pokey), c.mixed) << int(c.tia) << "+" << int(c.pokey);

  // The loudest mix fits the 16-bit range and stays the loudest.
  Cartridge::info.pokey = true;
  set_levels(Tia::samples, 120);
  set_levels(Pokey::samples, 248);
  drain(audio_stats().fill);
  audio_push_frame();
  audio_push_frame();
  std::vector<int16_t> out = drain(audio_stats().fill);
  EXPECT_EQ(out.back(), heard(184 * MIXED_LEVEL_SCALE));
  EXPECT_GT(184 * MIXED_LEVEL_SCALE, 120 * TIA_LEVEL_SCALE);
  EXPECT_LE(184 * MIXED_LEVEL_SCALE, 32767);
}

TEST_F(AudioTest, PushingWithoutADeviceDropsTheOldestAndKeepsTheDelayBounded) {
  set_levels(Tia::samples, 10);
  for (int i = 0; i < 200; ++i) audio_push_frame();
  const AudioStats stats = audio_stats();
  EXPECT_LE(stats.fill, 2 * stats.target_fill);
  EXPECT_GT(stats.dropped, 0u);
  // The newest samples are the ones kept.
  set_levels(Tia::samples, 20);
  audio_push_frame();
  std::vector<int16_t> out = drain(audio_stats().fill);
  EXPECT_EQ(out.back(), heard(20 * TIA_LEVEL_SCALE));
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
  settings.sound_on = 0;
  audio_resume();
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PAUSED);  // sound off: stays paused
  settings.sound_on = 1;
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
