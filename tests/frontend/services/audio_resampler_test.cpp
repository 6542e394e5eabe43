// The resampler between the chips' levels and the device: real TIA tones go
// through it, and the spectrum of what comes out is searched for tones that
// the chips' own stream does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "AudioResampler.h"
#include "SampleBuffer.h"
#include "Spectrum.h"

namespace {

using namespace spectrum;

constexpr int32_t NTSC_RATE = 60 * SAMPLES_PER_FRAME;  // 31440 levels a second
constexpr int32_t PAL_RATE = 50 * 626;                 // 31300: 313 lines of 2 levels, 50 Hz
constexpr int32_t DEVICE_RATE = 44100;
constexpr int32_t SCALE = 256;
constexpr int32_t FRAME_CAPACITY = 8192;
constexpr double NUDGE_STEP_PPM = 22;  // the finest move of the ratio at these rates

// Feeds the levels a frame at a time, as the audio path does.
std::vector<int16_t> resample(const std::vector<uint8_t>& levels, int32_t frameLevels = SAMPLES_PER_FRAME) {
  std::vector<int16_t> out;
  int16_t frame[FRAME_CAPACITY];
  for (size_t start = 0; start < levels.size(); start += size_t(frameLevels)) {
    const int32_t count = int32_t(std::min(levels.size() - start, size_t(frameLevels)));
    const int32_t produced = resampler_process(levels.data() + start, count, SCALE, frame, FRAME_CAPACITY);
    out.insert(out.end(), frame, frame + produced);
  }
  return out;
}

// Every behaviour below holds for both engines.
class AudioResamplerTest : public ::testing::TestWithParam<ResamplerEngine> {};

INSTANTIATE_TEST_SUITE_P(Engines, AudioResamplerTest,
                         ::testing::Values(ResamplerEngine::LIBRARY, ResamplerEngine::STEPS),
                         [](const ::testing::TestParamInfo<ResamplerEngine>& info) {
                           return info.param == ResamplerEngine::STEPS ? "Steps" : "Library";
                         });

constexpr size_t SPECTRUM_SIZE = 32768;   // 0.74 s at 44100 Hz: 1.35 Hz bins
constexpr size_t SETTLE_SAMPLES = 11025;  // a quarter second for the high-pass
constexpr int SPECTRUM_FRAMES = 64;

struct SpectrumCase {
  const char* name;
  TiaTone tone;
  int32_t input_rate;
  int32_t nudge_ppm;
};

// The spurs of a tone's resampled stream, the nudge shifting every frequency.
Spurs measure(const SpectrumCase& c, const std::vector<int16_t>& out, int32_t period) {
  const double speed = 1 + c.nudge_ppm / 1e6;
  const double repeat_hz = double(c.input_rate) / period * speed;
  return find_spurs(spectrum_db(out, SETTLE_SAMPLES, SPECTRUM_SIZE), DEVICE_RATE, repeat_hz,
                    c.input_rate / 2.0 * speed);
}

TEST_P(AudioResamplerTest, TiaTonesGainNoToneTheirStreamDoesNotHold) {
  const SpectrumCase cases[] = {
      {"pure tone, 1209 Hz", {4, 12, 15}, NTSC_RATE, 0},
      {"pure tone, 7860 Hz, its image near the top", {4, 1, 15}, NTSC_RATE, 0},
      {"4-bit polynomial, harmonics up to the stream's limit", {1, 3, 15}, NTSC_RATE, 0},
      {"pure tone with the rate control's largest nudge", {4, 12, 15}, NTSC_RATE, 5000},
      {"pure tone at the 50 Hz console's rate, nudged down", {4, 12, 15}, PAL_RATE, -2000},
  };
  for (const SpectrumCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(resampler_init(c.input_rate, DEVICE_RATE, GetParam()));
    resampler_set_ratio_nudge(c.nudge_ppm);
    const std::vector<uint8_t> levels = tia_levels(c.tone, SPECTRUM_FRAMES);
    const int32_t period = stream_period(levels);
    ASSERT_GT(period, 1);
    const std::vector<int16_t> out = resample(levels);
    ASSERT_GE(out.size(), SETTLE_SAMPLES + SPECTRUM_SIZE);
    const Spurs spurs = measure(c, out, period);
    EXPECT_LE(spurs.worst_db, spurs.note_db - 70)
        << "spur at " << spurs.worst_hz << " Hz, " << spurs.note_db - spurs.worst_db << " dB below the note";
  }
}

// Linear interpolation between the levels, as a plain resampler does it: the
// measurement above must see its spurs, or it proves nothing.
TEST(AudioResamplerSpurSearch, FindsTheImagesOfLinearInterpolation) {
  const SpectrumCase c{"pure tone, 1209 Hz", {4, 12, 15}, NTSC_RATE, 0};
  const std::vector<uint8_t> levels = tia_levels(c.tone, SPECTRUM_FRAMES);
  std::vector<int16_t> out;
  const double step = double(NTSC_RATE) / DEVICE_RATE;
  for (double position = 0; position + 1 < double(levels.size()); position += step) {
    const size_t i = size_t(position);
    const double fraction = position - double(i);
    out.push_back(int16_t(SCALE * (levels[i] + fraction * (levels[i + 1] - levels[i]))));
  }
  const Spurs spurs = measure(c, out, stream_period(levels));
  EXPECT_GT(spurs.worst_db, spurs.note_db - 60);
}

double mean(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += samples[i];
  return sum / double(to - from);
}

TEST_P(AudioResamplerTest, SteadyToneIsCentredOnZero) {
  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  const std::vector<int16_t> out = resample(tia_levels({4, 12, 15}, 60));
  const auto [low, high] = std::minmax_element(out.begin() + SETTLE_SAMPLES, out.end());
  const double swing = *high - *low;
  EXPECT_GT(swing, 60 * SCALE * 0.9);  // the whole note still comes through
  EXPECT_NEAR(mean(out, SETTLE_SAMPLES, out.size()), 0, swing * 0.002);
}

// The mean over each whole period of the tone: the level a start or a stop
// would move, without the tone itself.
std::vector<double> period_means(const std::vector<int16_t>& samples, double period) {
  std::vector<double> means;
  for (double start = 0; start + period < double(samples.size()); start += period) {
    const size_t from = size_t(std::lround(start)), to = size_t(std::lround(start + period));
    means.push_back(mean(samples, from, to));
  }
  return means;
}

TEST_P(AudioResamplerTest, StartAndStopLeaveNoOffset) {
  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  constexpr int QUIET_FRAMES = 6, TONE_FRAMES = 30;
  constexpr TiaTone TONE{4, 12, 15};
  std::vector<uint8_t> levels(size_t(QUIET_FRAMES * SAMPLES_PER_FRAME), 0);
  const std::vector<uint8_t> tone = tia_levels(TONE, TONE_FRAMES);
  levels.insert(levels.end(), tone.begin(), tone.end());
  levels.resize(levels.size() + size_t(QUIET_FRAMES * SAMPLES_PER_FRAME), 0);
  const std::vector<int16_t> out = resample(levels);

  // Silence before the tone is the centre itself, from the first sample on.
  const size_t tone_start = size_t(QUIET_FRAMES * DEVICE_RATE / 60);
  for (size_t i = 0; i < tone_start; ++i) ASSERT_EQ(out[i], 0) << i;

  // After each change the level the tone swings about comes back to the
  // centre within 50 ms and stays there: no lasting step.
  const double period = DEVICE_RATE / (double(NTSC_RATE) / 26);
  const std::vector<double> means = period_means(out, period);
  const double volume = 60.0 * SCALE;
  const size_t settle = size_t(0.05 * DEVICE_RATE / period);
  const size_t tone_first = size_t(double(tone_start) / period) + 1;
  const size_t tone_last = size_t(double(tone_start + size_t(TONE_FRAMES * DEVICE_RATE / 60)) / period);
  for (size_t i = tone_first + settle; i < tone_last; ++i) ASSERT_LT(std::abs(means[i]), volume * 0.01) << i;
  for (size_t i = tone_last + settle; i < means.size(); ++i)
    ASSERT_LT(std::abs(means[i]), volume * 0.01) << i;
  // And the last samples are silence again.
  EXPECT_EQ(out.back(), 0);
}

double rms(const std::vector<int16_t>& samples) {
  double power = 0;
  for (int16_t sample : samples) power += double(sample) * sample;
  return std::sqrt(power / double(samples.size()));
}

// The loudest inputs there are: every level a new one anywhere from 0 to 255,
// and a slow square wave swinging the whole way. Both engines must give the
// same loudness: a sum that overflowed or wrapped would be far off.
TEST(AudioResamplerEngines, FullScaleInputComesOutAlikeFromBoth) {
  std::vector<uint8_t> noise(static_cast<size_t>(NTSC_RATE)), square(noise.size());
  uint32_t seed = 1;
  for (uint8_t& level : noise) level = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 157) % 2 ? 255 : 0;  // 100 Hz
  constexpr int32_t SCALE_BELOW_CLIPPING = 96;  // a full swing and its overshoot still fit a sample
  for (const std::vector<uint8_t>* levels : {&noise, &square}) {
    SCOPED_TRACE(levels == &noise ? "noise" : "square wave");
    std::vector<double> loudness, peak;  // the library's, then the steps'
    for (ResamplerEngine engine : {ResamplerEngine::LIBRARY, ResamplerEngine::STEPS}) {
      ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, engine));
      std::vector<int16_t> out(size_t(DEVICE_RATE) + 100);
      out.resize(size_t(resampler_process(levels->data(), NTSC_RATE, SCALE_BELOW_CLIPPING, out.data(),
                                          int32_t(out.size()))));
      loudness.push_back(rms(out));
      peak.push_back(*std::max_element(out.begin(), out.end()));
    }
    EXPECT_GT(loudness[0], 255 * SCALE_BELOW_CLIPPING / 8);  // not silence
    EXPECT_NEAR(20 * std::log10(loudness[1] / loudness[0]), 0,
                1);  // the steps' hold takes a little of the top
    EXPECT_NEAR(peak[1], peak[0], peak[0] * 0.05);
  }
}

// Ten seconds of input give ten seconds of output at the device's rate, less
// the nudge (the filter's delay holds back no samples, only shifts them): a rate control that pushes the
// ratio up must get fewer samples.
TEST_P(AudioResamplerTest, OutputCountFollowsTheRatesAndTheNudge) {
  struct Case {
    int32_t input_rate, output_rate, nudge_ppm;
  } cases[] = {
      {NTSC_RATE, DEVICE_RATE, 0},   {NTSC_RATE, DEVICE_RATE, 5000}, {NTSC_RATE, DEVICE_RATE, -5000},
      {NTSC_RATE, DEVICE_RATE, 200}, {PAL_RATE, DEVICE_RATE, 0},     {PAL_RATE, DEVICE_RATE, -300},
      {NTSC_RATE, 48000, 1000},      {NTSC_RATE, 22050, -1000},
  };
  constexpr int SECONDS = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input_rate << " -> " << c.output_rate << ", " << c.nudge_ppm
                                    << " ppm");
    ASSERT_TRUE(resampler_init(c.input_rate, c.output_rate, GetParam()));
    resampler_set_ratio_nudge(c.nudge_ppm);
    const std::vector<uint8_t> levels(size_t(SECONDS * c.input_rate), 30);
    const size_t produced = resample(levels, c.input_rate / 50).size();
    const double expected = SECONDS * c.output_rate / (1 + c.nudge_ppm / 1e6);
    EXPECT_NEAR(double(produced), expected, 2 + expected * NUDGE_STEP_PPM / 2e6);
  }
}

// The rate control asks for a new nudge between frames, a few ppm at a time,
// for as long as the program runs: the ratio follows it to within the
// deadband, and no move upsets the stream.
TEST_P(AudioResamplerTest, NudgeMovingEveryFrameIsFollowed) {
  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  const std::vector<uint8_t> frame = tia_levels({4, 12, 15}, 1);
  int16_t out[FRAME_CAPACITY];
  double expected = 0;
  int64_t produced = 0;
  for (int32_t ppm = -5000; ppm <= 5000; ppm += 7) {  // 24 s of frames across the control's whole range
    resampler_set_ratio_nudge(ppm);
    ASSERT_LT(std::abs(resampler_ratio_nudge() - ppm), RESAMPLER_NUDGE_DEADBAND_PPM);
    const int32_t count = resampler_process(frame.data(), SAMPLES_PER_FRAME, SCALE, out, FRAME_CAPACITY);
    produced += count;
    expected += SAMPLES_PER_FRAME * double(DEVICE_RATE) / NTSC_RATE / (1 + resampler_ratio_nudge() / 1e6);
    // A band-limited edge overshoots by about 9 %; a stream upset by a move
    // would jump far beyond that.
    for (int32_t i = 0; i < count; ++i) ASSERT_LE(std::abs(out[i]), 60 * SCALE * 1.15) << ppm << " ppm";
  }
  EXPECT_NEAR(double(produced), expected, 2 + expected * NUDGE_STEP_PPM / 2e6);
}

TEST_P(AudioResamplerTest, SmallNudgeRequestsLeaveTheRatioAlone) {
  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  struct Step {
    int32_t requested, in_force;
  } steps[] = {{30, 0}, {-49, 0}, {50, 50}, {99, 50}, {-10, -10}, {5000, 5000}, {4951, 5000}, {4950, 4950}};
  for (const Step& step : steps) {
    resampler_set_ratio_nudge(step.requested);
    EXPECT_EQ(resampler_ratio_nudge(), step.in_force) << step.requested;
  }
}

// A frame whose output does not fit still uses up its input: what follows
// comes out exactly as if nothing had been cut.
TEST_P(AudioResamplerTest, OverflowingOutputIsLostWithoutLosingTime) {
  const std::vector<uint8_t> levels = tia_levels({4, 12, 15}, 12);
  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  const std::vector<int16_t> whole = resample(levels);

  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  std::vector<int16_t> cut(FRAME_CAPACITY);
  const int32_t first = resampler_process(levels.data(), 6 * SAMPLES_PER_FRAME, SCALE, cut.data(), 100);
  EXPECT_EQ(first, 100);
  EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 100, whole.begin()));
  const std::vector<uint8_t> rest(levels.begin() + 6 * SAMPLES_PER_FRAME, levels.end());
  const std::vector<int16_t> after = resample(rest);
  ASSERT_LE(after.size(), whole.size());
  EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.end() - std::ptrdiff_t(after.size())));
  EXPECT_NEAR(double(after.size()), 6 * SAMPLES_PER_FRAME * double(DEVICE_RATE) / NTSC_RATE, 2);
}

TEST_P(AudioResamplerTest, ResetReturnsToSilenceAndKeepsTheNudge) {
  const std::vector<uint8_t> levels = tia_levels({4, 12, 15}, 4);
  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  resampler_set_ratio_nudge(-4000);
  const std::vector<int16_t> fresh = resample(levels);
  resample(levels);
  resampler_reset();
  EXPECT_EQ(resampler_ratio_nudge(), -4000);
  EXPECT_EQ(resample(levels), fresh);  // the same as from a fresh start: nothing of the earlier tone left
}

TEST_P(AudioResamplerTest, ImpossibleRatesKeepTheWorkingSetUp) {
  ASSERT_TRUE(resampler_init(NTSC_RATE, DEVICE_RATE, GetParam()));
  const std::vector<uint8_t> second(size_t(NTSC_RATE), 30);
  for (auto [input, output] :
       {std::pair{0, DEVICE_RATE}, {NTSC_RATE, 0}, {-31440, DEVICE_RATE}, {NTSC_RATE, -1}}) {
    SCOPED_TRACE(testing::Message() << input << " -> " << output);
    EXPECT_FALSE(resampler_init(input, output, GetParam()));
  }
  EXPECT_NEAR(double(resample(second).size()), DEVICE_RATE, 2);
}

}  // namespace
