// Rewind, fast-forward, pause and frame advance through the main loop's
// step and real key events: the desktop's play keys and the handheld's
// shoulder-layer combinations, the busy frame cartridge (every sprite moves
// every frame, a TIA tone plays throughout), its pictures told apart by
// Maria's picture hash.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Audio.h"
#include "PlayControl.h"
#include "PlayedGame.h"
#include "Session.h"
#include "Slots.h"

namespace {

constexpr SDLKey K_REWIND = SDLK_b, K_FAST = SDLK_n, K_PAUSE = SDLK_p, K_ADVANCE = SDLK_o;
constexpr SDLKey K_L = SDLK_TAB, K_LEFT = SDLK_LEFT, K_RIGHT = SDLK_RIGHT, K_UP = SDLK_UP, K_DOWN = SDLK_DOWN;

uint64_t shown() { return session().console().maria.pictureHash(); }
uint64_t framesRun() { return session().play.frames_run; }

void hold(std::initializer_list<SDLKey> keys) {
  for (SDLKey key : keys) test::pushKey(key, true);
}
void letGo(std::initializer_list<SDLKey> keys) {
  for (SDLKey key : keys) test::pushKey(key, false);
}

class PlayControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::startProgram();
    ASSERT_EQ(test::playGame("busy.a78"), "./roms/busy.a78");
    start.resize(session().console().stateSize());
    ASSERT_GT(session().console().saveState(start.data(), uint32_t(start.size())), 0u);
  }
  void TearDown() override { test::stopProgram(); }

  // The pictures of frames played forwards from the state at SetUp.
  std::vector<uint64_t> reference(int frames) {
    std::vector<uint64_t> pictures;
    for (int frame = 0; frame < frames; ++frame) {
      session().console().runFrame(MachineInput{});
      pictures.push_back(shown());
    }
    EXPECT_TRUE(session().console().loadState(start.data(), uint32_t(start.size())));
    return pictures;
  }

  test::FrontEndHome home;
  std::vector<uint8_t> start;
};

// Held, rewind shows the frames before in reverse order, one a pass; let go,
// play goes on from the frame shown exactly as if it had never gone back.
TEST_F(PlayControlTest, RewindShowsEarlierFramesInReverseAndPlayGoesOnAsBefore) {
  struct Case {
    const char* how;
    std::initializer_list<SDLKey> keys;
  };
  const Case cases[] = {
      {"the desktop's rewind key", {K_REWIND}},
      {"the handheld's L + LEFT", {K_L, K_LEFT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::vector<uint64_t> pictures = reference(200);
    play_control_forget();
    test::playFrames(120);
    ASSERT_EQ(framesRun(), 120u);
    size_t at = 119;  // the frame on the screen
    ASSERT_EQ(shown(), pictures[at]);

    // Each pass shows one frame back while rewinding, or the frames it ran.
    int stepped = 0;
    auto pass = [&](const char* when, int k) {
      const uint64_t before = framesRun();
      app_play_frame();
      if (play_control_mode() == PlayMode::Rewinding) {
        EXPECT_EQ(framesRun(), before) << "no frame runs forwards while rewinding";
        ASSERT_GT(at, 0u);
        --at;
        ++stepped;
      } else {
        at += size_t(framesRun() - before);
      }
      ASSERT_LT(at, pictures.size());
      ASSERT_EQ(shown(), pictures[at]) << when << " pass " << k;
    };
    hold(c.keys);
    for (int k = 0; k < 40; ++k) pass("held", k);
    EXPECT_GE(stepped, 38);
    letGo(c.keys);
    const int back = stepped;
    for (int k = 0; k < 60; ++k) pass("let go", k);
    // A shoulder's release reaches the key maps a frame after it is seen.
    EXPECT_LE(stepped - back, 2) << "the release ends it";
    ASSERT_TRUE(session().console().loadState(start.data(), uint32_t(start.size())));
    session().play.frames_run = 0;
  }
}

// Fast-forward runs its frames as play at the pace would, several a shown
// frame, so the same stretch of the game passes in a fraction of the time.
TEST_F(PlayControlTest, FastForwardPlaysTheSameFramesInLessTime) {
  struct Case {
    const char* how;
    std::initializer_list<SDLKey> keys;
    int32_t speed;
  };
  const Case cases[] = {
      {"the desktop's key at 4x", {K_FAST}, 4},
      {"the handheld's L + RIGHT at 8x", {K_L, K_RIGHT}, 8},
  };
  const std::vector<uint64_t> pictures = reference(260);
  const uint64_t t0 = test::FakeClock::microseconds();
  test::playFrames(120);
  const uint64_t atPace = test::FakeClock::microseconds() - t0;
  ASSERT_EQ(framesRun(), 120u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(session().console().loadState(start.data(), uint32_t(start.size())));
    play_control_forget();
    session().play.frames_run = 0;
    session().settings.fast_forward_speed = c.speed;
    hold(c.keys);
    const uint64_t t1 = test::FakeClock::microseconds();
    int fastPasses = 0;
    while (framesRun() < 240) {
      const uint64_t before = framesRun();
      app_play_frame();
      if (play_control_mode() == PlayMode::FastForward) {
        ++fastPasses;
        EXPECT_EQ(framesRun() - before, uint64_t(c.speed));
      }
      ASSERT_LE(framesRun(), pictures.size());
      ASSERT_EQ(shown(), pictures[framesRun() - 1]) << "after frame " << framesRun();
      if (framesRun() >= 120 && fastPasses > 0) break;
    }
    const uint64_t fast = test::FakeClock::microseconds() - t1;
    letGo(c.keys);
    EXPECT_TRUE(play_control_muted());
    EXPECT_LT(fast * uint64_t(c.speed), atPace * 3 / 2) << "fast " << fast << " us, at pace " << atPace;
    for (int pass = 0; pass < 5; ++pass) app_play_frame();
    EXPECT_EQ(play_control_mode(), PlayMode::Normal);
    EXPECT_FALSE(play_control_muted()) << "the sound comes back with play at its pace";
    EXPECT_EQ(shown(), pictures[framesRun() - 1]);
  }
}

// The pause key stops play with its picture and a mark over it; frame
// advance runs one frame a press; the pause key again resumes.
TEST_F(PlayControlTest, FrameAdvanceRunsExactlyOneFrameWhilePaused) {
  const std::vector<uint64_t> pictures = reference(100);
  test::playFrames(30);
  const struct {
    const char* how;
    SDLKey pause, advance;
    bool shoulder;
  } ways[] = {{"desktop keys", K_PAUSE, K_ADVANCE, false}, {"L + UP and L + DOWN", K_UP, K_DOWN, true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    if (way.shoulder) hold({K_L});
    hold({way.pause});
    letGo({way.pause});
    for (int pass = 0; pass < 4 && play_control_mode() != PlayMode::Paused; ++pass) app_play_frame();
    ASSERT_EQ(play_control_mode(), PlayMode::Paused);
    const uint64_t paused = framesRun();
    for (int pass = 0; pass < 10; ++pass) EXPECT_FALSE(app_play_frame());
    EXPECT_EQ(framesRun(), paused) << "paused, no frame runs";
    EXPECT_STREQ(video_mark(), "Paused");
    EXPECT_EQ(shown(), pictures[framesRun() - 1]) << "the picture stays";
    for (int press = 1; press <= 3; ++press) {
      hold({way.advance});
      letGo({way.advance});
      for (int pass = 0; pass < 6; ++pass) app_play_frame();
      ASSERT_EQ(framesRun(), paused + uint64_t(press)) << "press " << press;
      EXPECT_EQ(shown(), pictures[framesRun() - 1]);
      EXPECT_EQ(play_control_mode(), PlayMode::Paused);
    }
    hold({way.pause});
    letGo({way.pause});
    if (way.shoulder) letGo({K_L});
    for (int pass = 0; pass < 6; ++pass) app_play_frame();
    EXPECT_EQ(play_control_mode(), PlayMode::Normal);
    EXPECT_EQ(video_mark(), nullptr);
    EXPECT_GT(framesRun(), paused + 3);
    EXPECT_EQ(shown(), pictures[framesRun() - 1]);
  }
}

// Over a long run the ring keeps to its budget, rewind reaches back its
// length and no further, and with the setting at 0 it is off and its memory
// given back.
TEST_F(PlayControlTest, TheRingKeepsToItsBudgetAndRewindToItsLength) {
  session().settings.rewind_seconds = 10;
  for (int second = 0; second < 30; ++second) {
    test::playFrames(60);
    const Rewind* ring = play_control_ring();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->budget(), REWIND_BUDGET);
    ASSERT_LE(ring->bytesUsed(), ring->budget());
  }
  EXPECT_EQ(play_control_ring()->frames(), 1800u) << "every frame of the run fits the budget";
  hold({K_REWIND});
  int stepped = 0;
  uint64_t last = shown();
  for (int pass = 0; pass < 700; ++pass) {
    app_play_frame();
    if (shown() != last) ++stepped;
    last = shown();
  }
  letGo({K_REWIND});
  EXPECT_EQ(stepped, 10 * 60) << "ten seconds back and no more";

  session().settings.rewind_seconds = 0;
  test::playFrames(3);
  EXPECT_EQ(play_control_ring(), nullptr);
  hold({K_REWIND});
  const uint64_t before = framesRun();
  test::playFrames(3);
  EXPECT_EQ(framesRun(), before + 3) << "rewind off: the key does nothing";
  letGo({K_REWIND});
}

// A reset, a new game or a slot loaded leaves nothing before it to rewind
// into: the ring holds only the frames played since.
TEST_F(PlayControlTest, AResetANewGameOrASlotLoadEmptiesTheRing) {
  ASSERT_TRUE(save_slot(session().selected_slot));
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"the restart hotkey",
       [] {
         session().keymap[KEYMAP_NORMAL][INPUT_X] = C_RESET;
         test::tapKeys({SDLK_SPACE});
       }},
      {"a new game", [] { ASSERT_EQ(load_game_file("./roms/busy.a78"), 1); }},
      {"the slot loaded with L + X",
       [] {
         hold({K_L});
         test::tapKeys({SDLK_SPACE});
         letGo({K_L});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::playFrames(90);
    ASSERT_GE(play_control_ring()->frames(), 90u);
    c.act();
    test::playFrames(6);
    EXPECT_LE(play_control_ring()->frames(), 6u);
  }
}

// Pausing ramps the sound down to silence and resuming ramps it up from
// silence: the sound never steps from the middle of the tone to nothing or
// back. Read as the device plays it, a callback's worth after each pass.
TEST_F(PlayControlTest, PauseAndResumeLeaveNoStepInTheSound) {
  SDL_PauseAudio(1);  // the test drains the ring itself
  std::vector<int16_t> heard;
  auto pass = [&heard] {
    app_play_frame();
    std::vector<int16_t> out(AUDIO_DEVICE_RATE / 60);
    audio_callback(nullptr, reinterpret_cast<uint8_t*>(out.data()), int(out.size() * 2));
    heard.insert(heard.end(), out.begin(), out.end());
  };
  for (int k = 0; k < 90; ++k) pass();
  int32_t loudest = 0;
  for (int16_t sample : heard) loudest = std::max<int32_t>(loudest, std::abs(sample));
  ASSERT_GT(loudest, 1000) << "the busy frame's tone plays";
  const size_t pausedAt = heard.size();
  hold({K_PAUSE});
  letGo({K_PAUSE});
  for (int k = 0; k < 30; ++k) pass();
  const size_t resumedAt = heard.size();
  hold({K_PAUSE});
  letGo({K_PAUSE});
  for (int k = 0; k < 60; ++k) pass();

  // The silence of the pause, and the ramps either side of it.
  size_t silent = resumedAt;
  while (silent > pausedAt && heard[silent - 1] == 0) --silent;
  ASSERT_LT(silent + AUDIO_DEVICE_RATE / 10, resumedAt) << "paused, the sound goes silent";
  const int32_t slack = loudest / 32;
  for (size_t i = silent > AUDIO_FADE_SAMPLES ? silent - AUDIO_FADE_SAMPLES : 0; i < silent; ++i)
    ASSERT_LE(std::abs(heard[i]), loudest * int32_t(silent - i) / AUDIO_FADE_SAMPLES + slack) << i - silent;
  size_t sounding = resumedAt;
  while (sounding < heard.size() && heard[sounding] == 0) ++sounding;
  ASSERT_LT(sounding, heard.size()) << "resumed, the sound comes back";
  EXPECT_LE(sounding - resumedAt, size_t(4 * AUDIO_DEVICE_SAMPLES)) << "and without a lag";
  for (size_t i = sounding; i < sounding + AUDIO_FADE_SAMPLES; ++i)
    ASSERT_LE(std::abs(heard[i]), loudest * int32_t(i - sounding + 1) / AUDIO_FADE_SAMPLES + slack)
        << i - sounding;
}

}  // namespace
