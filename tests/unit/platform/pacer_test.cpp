// The machine held to real time once a frame: a backend made of the pacer
// and a pretend clock, driven through the platform functions the game uses.
#include "platform/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/video.h"

namespace {

constexpr uint64_t kFrame = 1'000'000 / kRetraceHz;  // 14285 us, rounded down

// Real time that passes only when the machine sleeps (or when a test says
// the work took time), with key presses due at real moments.
class FakeClock : public RealTimePacer::Clock {
 public:
  uint64_t real = 0;
  struct Press {
    uint64_t at;  // real microseconds
    uint8_t ascii;
  };
  std::deque<Press> presses;
  RealTimePacer* pacer = nullptr;
  std::vector<uint64_t> sleeps;        // the `until` of each sleep
  std::vector<uint64_t> presents;      // virtual time at each present
  std::vector<uint64_t> presentsReal;  // and real time
  std::function<void()> onPresent;     // before each present
  uint64_t workPerPresent = 0;         // real time a frame's work takes
  // Called once a sleep has reached this real moment (to freeze/resume).
  std::function<void(uint64_t)> onWake;
  // Sees each press first; true: it goes no further (the pause took it).
  std::function<bool(uint8_t)> onPress;

  uint64_t RealNow() override { return real; }
  void SleepUntil(uint64_t until, bool wakeOnInput) override {
    sleeps.push_back(until);
    for (;;) {
      uint64_t next = presses.empty() ? UINT64_MAX : presses.front().at;
      if (next > until || next == UINT64_MAX) {
        if (until == UINT64_MAX) {
          ADD_FAILURE() << "a sleep for ever with nothing to come";
          throw ProgramExit{9};
        }
        if (until > real) real = until;
        if (onWake) onWake(real);
        return;
      }
      if (next > real) real = next;
      if (!onPress || !onPress(presses.front().ascii)) {
        PcQueueKey(pacer->ToVirtual(real), {presses.front().ascii, 0}, false);
        pacer->KeyArrived(real);
      }
      presses.pop_front();
      if (onWake) onWake(real);
      if (wakeOnInput) return;
    }
  }
  void Present() override {
    if (onPresent) onPresent();
    presents.push_back(PcNow());
    presentsReal.push_back(real);
    real += workPerPresent;
  }
};

class PacedBackend : public PcBackend {
 public:
  FakeClock clock;
  RealTimePacer pacer{&clock};
  PacedBackend() { clock.pacer = &pacer; }
  bool OpenDisplay() override { return true; }
  void CloseDisplay() override {}
  uint64_t Reach(uint64_t now, uint64_t target) override {
    return pacer.Reach(now, target);
  }
  void Poll(uint64_t) override {}
  uint64_t WaitForInput(uint64_t now) override {
    return pacer.WaitForInput(now);
  }
  // The tones: virtual moment, and its real moment as the speaker would
  // take it, after the pacer has seen it.
  struct Tone {
    uint64_t at, real;
  };
  std::vector<Tone> tones;
  void ToneChanged(uint64_t at, int) override {
    pacer.Seen(at);
    tones.push_back({at, pacer.ToReal(at)});
  }
};

class PacerTest : public testing::Test {
 protected:
  PacedBackend b;
  void SetUp() override {
    PcInstallBackend(&b);
    b.pacer.Resync(0);
  }
  void TearDown() override { PcUseHeadless(); }
};

TEST_F(PacerTest, TheProgramRunsAFrameAtATimeAndSleepsOncePerFrame) {
  // Two seconds of 2 ms steps, as the game's step waits are.
  for (int i = 0; i < 1000; ++i) PcDelay(2);
  EXPECT_EQ(PcMicros(), 2'000'000u);
  // One sleep and one present per frame, each at a frame boundary: the
  // process wakes 70 times a second, not 500.
  EXPECT_NEAR(static_cast<double>(b.clock.sleeps.size()), 140.0, 1.0);
  EXPECT_EQ(b.clock.presents.size(), b.clock.sleeps.size());
  for (size_t i = 0; i < b.clock.presents.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.clock.presents[i], PcFrameStart(i));
    EXPECT_EQ(b.clock.sleeps[i], PcFrameStart(i + 1));
  }
  // Real time is never behind the program, and at most a frame ahead.
  EXPECT_GE(b.clock.real, PcMicros());
  EXPECT_LE(b.clock.real, PcMicros() + kFrame + 1);
}

TEST_F(PacerTest, AKeyIsSeenAtTheStepItArrivedAtNotAtTheFrame) {
  // Pressed 105.3 ms into the run: between two frames and two steps.
  b.clock.presses.push_back({105'300, 'x'});
  uint64_t seenAt = 0;
  for (int i = 0; i < 200 && !seenAt; ++i) {
    PcDelay(1);
    if (PcKeyPressed()) seenAt = PcMicros();
  }
  EXPECT_EQ(seenAt, 106'000u);  // the first step that ends after it
  EXPECT_EQ(PcReadKey(), 'x');
  // The frame after the key shows its effect: presented at 114.3 ms.
  for (int i = 0; i < 20; ++i) PcDelay(1);
  bool presentedAfter = false;
  for (uint64_t p : b.clock.presents)
    if (p >= 106'000 && p <= 106'000 + kFrame + 1) presentedAfter = true;
  EXPECT_TRUE(presentedAfter);
}

// The game's way with a key: it polls every millisecond, and what a key
// does is drawn after a step wait of 2 ms. A key gets a present of its own
// kInputLeadUs (8 ms) after it, in its frame or in the next, unless a
// boundary's present comes soon enough after that.
TEST_F(PacerTest, AKeyEarlyInAFrameIsShownWithoutWaitingForTheBoundary) {
  struct Shown {
    uint64_t real;
    bool drawn;
  };
  std::vector<Shown> shown;
  b.clock.onPresent = [&] {
    shown.push_back({b.clock.real, PcVideoMemory()[0] == 7});
  };
  auto play = [&](uint64_t pressed) {
    b.clock.presses.push_back({pressed, 'x'});
    shown.clear();
    PokeVideo(0, 0, 0);
    while (PcMicros() < pressed + 30'000) {
      PcDelay(1);
      if (!PcKeyPressed()) continue;
      PcReadKey();
      PcDelay(2);
      PokeVideo(0, 0, 7);
    }
    for (const Shown& s : shown)
      if (s.drawn) return s.real;
    return uint64_t{0};
  };
  // Frames start at 100 000 and 114 286 us.
  uint64_t at = play(101'000);
  EXPECT_GE(at, 101'000 + RealTimePacer::kInputLeadUs);
  EXPECT_LE(at, 101'000 + RealTimePacer::kInputLeadUs + 1'000);
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const Shown& s) {
                            return s.real >= 100'000 && s.real < 114'286;
                          }),
            2)
      << "the boundary's present at 100 ms, the key's own at 109 ms";
  // At 211 ms (frames start at 200 000 and 214 286 us): the boundary
  // shows it, with no present of its own before.
  at = play(211'000);
  EXPECT_EQ(at, 214'286u);
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const Shown& s) {
                            return s.real >= 200'000 && s.real < 214'286;
                          }),
            1);
  // At 313.5 ms, too late for the boundary at 314 286 us: its own present
  // in the next frame, not that frame's end.
  at = play(313'500);
  EXPECT_GE(at, 313'500 + RealTimePacer::kInputLeadUs);
  EXPECT_LE(at, 313'500 + RealTimePacer::kInputLeadUs + 1'000);
}

// A key's own present that the machine overslept (busy, it woke after the
// frame's boundary instead) is the boundary's to show, and gone with it:
// the next frame sleeps to its own boundary and presents once, with no
// sleep for a moment already past and no second present of the key.
TEST_F(PacerTest, AKeysPresentOversleptPastTheBoundaryIsGoneWithIt) {
  // Frames start at 100 000, 114 286 and 128 572 us; the key's own present
  // is due at 109 ms, and the sleep for it ends at 115 ms.
  b.clock.presses.push_back({101'000, 'x'});
  b.clock.onWake = [&](uint64_t real) {
    if (real == 101'000 + RealTimePacer::kInputLeadUs) {
      b.clock.real = 115'000;
      b.clock.onWake = nullptr;
    }
  };
  while (PcMicros() < 160'000) PcDelay(1);
  size_t late = 0;  // the sleep that overslept
  while (late < b.clock.sleeps.size() &&
         b.clock.sleeps[late] != 101'000 + RealTimePacer::kInputLeadUs)
    ++late;
  ASSERT_LT(late + 3, b.clock.sleeps.size());
  for (size_t i = late + 1; i < late + 4; ++i) {
    SCOPED_TRACE(i - late);
    EXPECT_EQ(b.clock.sleeps[i], PcFrameStart(PcFrameOf(115'000) + i - late));
  }
  EXPECT_EQ(
      std::count_if(
          b.clock.presentsReal.begin(), b.clock.presentsReal.end(),
          [](uint64_t real) { return real >= 114'286 && real < 128'572; }),
      1)
      << "the overslept boundary's present only";
}

TEST_F(PacerTest, ABlockingReadSleepsUntilTheKeyWithoutWakingEachFrame) {
  PokeVideo(0, 0, 4);  // something drawn before the read
  b.clock.presses.push_back({5'000'000, 'y'});
  EXPECT_EQ(PcReadKey(), 'y');
  // One sleep, for ever, ended by the key; the picture was shown first.
  ASSERT_EQ(b.clock.sleeps.size(), 1u);
  EXPECT_EQ(b.clock.sleeps[0], UINT64_MAX);
  EXPECT_EQ(b.clock.presents.size(), 1u);
  // The program's clock stood at the key's moment when it read it.
  EXPECT_EQ(PcMicros(), 5'000'000u);
  PcDelay(10);
  EXPECT_EQ(PcMicros(), 5'010'000u);
}

TEST_F(PacerTest, ALateFrameIsMadeUpInStepsAndAStallIsNot) {
  // Every frame's work takes 20 ms of real time, longer than a frame, and
  // one takes 200 ms: the program falls behind, catching up at most four
  // frames at a time, and never skips a step (each wait is still exactly
  // its length).
  b.clock.workPerPresent = 20'000;
  for (int i = 0; i < 250; ++i) PcDelay(2);
  b.clock.real += 200'000;
  for (int i = 0; i < 250; ++i) PcDelay(2);
  EXPECT_EQ(PcMicros(), 1'000'000u);
  for (size_t i = 1; i < b.clock.presents.size(); ++i)
    EXPECT_LE(b.clock.presents[i] - b.clock.presents[i - 1], 4 * kFrame + 4);
  EXPECT_LE(b.clock.real - b.pacer.ToReal(PcMicros()), 2 * kFrame);
  // A process stopped for ten seconds is not made to race through them.
  b.clock.workPerPresent = 0;
  b.clock.real += 10'000'000;
  uint64_t before = PcMicros();
  size_t presentsBefore = b.clock.presents.size();
  PcDelay(100);
  EXPECT_EQ(PcMicros(), before + 100'000);
  EXPECT_GE(b.clock.presents.size() - presentsBefore, 6u);
  EXPECT_LE(b.clock.real - b.pacer.ToReal(PcMicros()), kFrame + 1);
}

TEST_F(PacerTest, AFrozenMachineLetsRealTimePassWithoutTheProgram) {
  // Frozen at the first wake after 50 ms, resumed three seconds later.
  b.clock.onWake = [&](uint64_t real) {
    if (real >= 50'000 && real < 3'000'000 && !b.pacer.Frozen()) {
      b.pacer.Freeze();
      b.clock.presses.push_back({real + 3'000'000, 'z'});
    } else if (b.pacer.Frozen() && real >= 3'000'000) {
      b.pacer.Resume();
      b.clock.onWake = nullptr;
    }
  };
  uint64_t stepAtFreeze = 0;
  for (int i = 0; i < 100; ++i) {
    PcDelay(2);
    if (!stepAtFreeze && b.clock.real >= 3'000'000) stepAtFreeze = PcMicros();
  }
  // 200 ms of the program's time passed, over more than three seconds.
  EXPECT_EQ(PcMicros(), 200'000u);
  EXPECT_GT(b.clock.real, 3'100'000u);
  EXPECT_LE(stepAtFreeze, 80'000u);
  // Real time and the program's are a frame apart again afterwards.
  EXPECT_LE(b.clock.real - b.pacer.ToReal(PcMicros()), kFrame + 1);
}

TEST_F(PacerTest, AWindowOpeningIsTheProgramsTimeUntilSomethingIsSeen) {
  // The program asks for its window at 0 and the window takes `opening` to
  // open; the picture first changes at 57.1 ms of the program's time (the
  // frames before it show what the opening's first paint showed).
  const uint64_t change = PcFrameStart(4);
  for (uint64_t opening : {40'000u, 200'000u}) {
    SCOPED_TRACE(opening);
    PcInstallBackend(&b);
    b.clock.real = 0;
    b.clock.presents.clear();
    b.clock.presentsReal.clear();
    b.pacer.ResyncUnseen(0);
    b.clock.real = opening;
    bool seen = false;
    b.clock.onPresent = [&] {
      if (!seen && PcNow() >= change) {
        seen = true;
        b.pacer.Seen(PcNow());
      }
    };
    for (int i = 0; i < 300; ++i) PcDelay(1);
    // Shown as soon as it could be: at its own time when the window was up
    // by then, when the program got there otherwise; and every frame after
    // it a frame apart, as ever, nothing hurried to make up for the wait.
    size_t first = 0;
    while (b.clock.presents[first] < change) ++first;
    EXPECT_EQ(b.clock.presents[first], change);
    EXPECT_EQ(b.clock.presentsReal[first], std::max(opening, change));
    ASSERT_GT(b.clock.presents.size(), first + 10);
    for (size_t i = first + 1; i < b.clock.presents.size(); ++i)
      EXPECT_EQ(b.clock.presentsReal[i] - b.clock.presentsReal[first],
                b.clock.presents[i] - b.clock.presents[first]);
  }
  b.clock.onPresent = nullptr;
}

TEST_F(PacerTest, AFirstToneAfterALongOpeningIsNotLate) {
  // A window that took 200 ms, and a tone 30 ms into the program's time:
  // it sounds as a tone always does, at most a frame before real time
  // reaches the frame it was made in (which the speaker's delay covers),
  // and the frames from there on keep their pace.
  b.pacer.ResyncUnseen(0);
  b.clock.real = 200'000;
  PcDelay(30);
  PcSound(440);
  for (int i = 0; i < 100; ++i) PcDelay(1);
  PcNoSound();
  ASSERT_EQ(b.tones.size(), 2u);
  EXPECT_GE(b.tones[0].real + kFrame, 200'000u);
  EXPECT_LE(b.tones[0].real, 200'000u);
  // The second tone, 100 ms later, is 100 ms later in real time too.
  EXPECT_EQ(b.tones[1].real - b.tones[0].real, 100'000u);
  // Seen once: later frames are not held to the opening any more.
  for (size_t i = 1; i < b.clock.presents.size(); ++i) {
    if (b.clock.presents[i - 1] < PcFrameStart(3)) continue;
    EXPECT_EQ(b.clock.presentsReal[i] - b.clock.presentsReal[i - 1],
              b.clock.presents[i] - b.clock.presents[i - 1]);
  }
}

// The pause rules on the pretend clock, with hooks that note what the
// backend was asked to do.
class PauseTest : public PacerTest, protected PauseRules::Hooks {
 protected:
  PauseRules pause{&b.pacer, &b.clock, this};
  std::vector<std::string> asked;  // "silence@REAL", "tone HZ@REAL", ...
  void SilenceSpeaker(uint64_t real) override {
    asked.push_back("silence@" + std::to_string(real));
  }
  void ResumeTone(uint64_t real, int hz) override {
    asked.push_back("tone " + std::to_string(hz) + "@" + std::to_string(real));
  }
  void ShowPaused(bool paused) override {
    asked.push_back(paused ? "paused" : "going on");
  }
};

TEST_F(PauseTest, WhichPressesPauseWhichEndItAndWhichAreSwallowed) {
  using P = PauseRules::Press;
  struct Row {
    bool pausedBefore;
    P press;
    bool repeat;
    bool taken;        // swallowed by the pause
    bool pausedAfter;  // the machine's state after the press
  };
  const Row rows[] = {
      {false, P::kOther, false, false, false},    // a key is the game's
      {false, P::kIgnored, false, false, false},  // so is a modifier
      {false, P::kPause, false, true, true},      // Pause pauses
      {false, P::kPause, true, true, true},       // held down too
      {true, P::kOther, false, true, false},      // the next key ends it
      {true, P::kPause, false, true, false},      // Pause again ends it
      {true, P::kOther, true, true, true},        // a repeat does not
      {true, P::kIgnored, false, true, true},     // nor does a modifier
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << "paused " << r.pausedBefore << " press "
                 << static_cast<int>(r.press) << " repeat " << r.repeat);
    if (r.pausedBefore) {
      pause.Pause();
    } else {
      pause.Resume();
    }
    EXPECT_EQ(pause.KeyDown(r.press, r.repeat), r.taken);
    EXPECT_EQ(pause.Paused(), r.pausedAfter);
    EXPECT_EQ(b.pacer.Frozen(), r.pausedAfter);
  }
}

TEST_F(PauseTest, APauseSilencesTheSpeakerAndTheToneHeldComesBackAfter) {
  b.clock.real = 40'000;
  pause.Pause();
  pause.Pause();  // once paused, a second pause asks nothing more
  EXPECT_EQ(asked, (std::vector<std::string>{"silence@40000", "paused"}));
  // Silent when it ends: nothing to sound again.
  asked.clear();
  b.clock.real = 90'000;
  pause.Resume();
  pause.Resume();
  EXPECT_EQ(asked, (std::vector<std::string>{"going on"}));
  // A tone held across a pause sounds again as the program goes on, at the
  // real moment of the program's time then.
  PcSound(440);
  pause.Pause();
  b.clock.real = 500'000;
  asked.clear();
  pause.KeyDown(PauseRules::Press::kOther, false);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "tone 440@" + std::to_string(b.pacer.ToReal(PcNow())));
  EXPECT_EQ(b.pacer.ToReal(PcNow()), 500'000u);
  EXPECT_EQ(asked[1], "going on");
  PcNoSound();
}

TEST_F(PauseTest, LosingTheFocusPausesUnlessTurnedOff) {
  pause.SetFocusPauses(false);
  pause.FocusLost();
  EXPECT_FALSE(pause.Paused());
  EXPECT_TRUE(asked.empty());
  pause.SetFocusPauses(true);
  pause.FocusLost();
  EXPECT_TRUE(pause.Paused());
  EXPECT_EQ(asked.back(), "paused");
}

TEST_F(PauseTest, NoTimePassesForTheProgramWhilePausedAndTheEndingKeyIsLost) {
  // Pause pressed 50 ms in (0 here); 'a' three seconds later ends the
  // pause and is swallowed; 'b' after it reaches the program.
  b.clock.presses = {{50'000, 0}, {3'050'000, 'a'}, {3'100'000, 'b'}};
  b.clock.onPress = [&](uint8_t ascii) {
    return pause.KeyDown(
        ascii == 0 ? PauseRules::Press::kPause : PauseRules::Press::kOther,
        false);
  };
  while (b.clock.real < 3'200'000) PcDelay(2);
  b.clock.onPress = nullptr;
  // The program stood still through the three seconds paused, and runs at
  // most a frame behind real time (and the frame it was paused in) again.
  EXPECT_LE(PcMicros() + 3'000'000, b.clock.real);
  EXPECT_GE(PcMicros() + 3'000'000 + 2 * kFrame + 2, b.clock.real);
  ASSERT_TRUE(PcKeyPressed());
  EXPECT_EQ(PcReadKey(), 'b');
  EXPECT_FALSE(PcKeyPressed());
}

}  // namespace
