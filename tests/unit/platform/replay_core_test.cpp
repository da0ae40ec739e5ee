// What the core gives replays: keystrokes that arrived live, recorded with
// the moment they entered, replayed headless, make the program see the
// same thing at the same moment; a stop time ends a run exactly there.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// A stand-in for a real-time backend: live keystrokes arrive while time is
// let pass (stamped as the window stamps them, sometimes at the very moment
// the program stands at), and a blocking read is woken by one whose stamp
// lies a little before the moment the wait returns.
class LiveBackend : public PcBackend {
 public:
  struct Arrival {
    uint64_t realAt;  // when it comes, on the virtual clock
    bool stampNow;    // stamped at the moment the program stands at
    PcKeystroke key;
  };
  std::deque<Arrival> coming;

  bool OpenDisplay() override { return true; }
  void CloseDisplay() override {}
  uint64_t Reach(uint64_t now, uint64_t target) override {
    while (!coming.empty() && coming.front().realAt <= target) {
      Arrival a = coming.front();
      coming.pop_front();
      PcQueueKey(a.stampNow ? now : a.realAt, a.key, false);
    }
    return target;
  }
  void Poll(uint64_t) override {}
  uint64_t WaitForInput(uint64_t now) override {
    if (coming.empty()) throw ProgramExit{0};
    Arrival a = coming.front();
    coming.pop_front();
    uint64_t at = std::max(a.realAt, now);
    PcQueueKey(at, a.key, false);
    return at + 7;  // the wait returns a few microseconds after the key
  }
  void ToneChanged(uint64_t, int) override {}
};

// A program that polls, waits and reads, noting what it saw and when.
std::vector<std::string> RunProgram() {
  std::vector<std::string> seen;
  auto note = [&](char what, int value) {
    seen.push_back(std::to_string(PcNow()) + what + std::to_string(value));
  };
  try {
    for (int i = 0; i < 60; ++i) {
      if (i % 5 == 4) {
        note('R', PcReadKey());
      } else if (PcKeyPressed()) {
        note('r', PcReadKey());
      } else {
        note('p', 0);
        if (i % 3 == 0) PcDelay(2);  // else poll again at once
      }
    }
  } catch (const ProgramExit&) {
    note('X', 0);
  }
  return seen;
}

struct Recorded {
  uint64_t at;
  PcKeystroke key;
};

class ReplayCore : public testing::Test {
 protected:
  void TearDown() override {
    PcSetKeyObserver(nullptr);
    PcUseHeadless();
  }
};

TEST_F(ReplayCore, LiveKeysReplayedAtTheirRecordedMomentsReplayTheRun) {
  LiveBackend live;
  for (uint64_t t = 1500, n = 0; n < 30; ++n, t += 1700 + 900 * (n % 4))
    live.coming.push_back({t, n % 3 == 1, {static_cast<uint8_t>('a' + n), 0}});
  PcInstallBackend(&live);
  std::vector<Recorded> keys;
  PcSetKeyObserver([&](uint64_t at, PcKeystroke k) {
    keys.push_back({at, k});
  });
  std::vector<std::string> first = RunProgram();
  uint64_t end = PcNow();
  ASSERT_GE(keys.size(), 20u);

  PcUseHeadless();
  PcSetKeyObserver(nullptr);
  for (const Recorded& k : keys) PcQueueKey(k.at, k.key, true);
  PcSetStopTime(end);
  std::vector<std::string> again = RunProgram();
  EXPECT_EQ(again, first);
}

TEST_F(ReplayCore, AStopTimeEndsTheRunThere) {
  PcUseHeadless();
  PcSetStopTime(10'500);
  PcDelay(4);
  EXPECT_EQ(PcNow(), 4'000u);
  EXPECT_THROW(PcDelay(7), ProgramExit);  // would pass it: ends at it
  EXPECT_EQ(PcNow(), 10'500u);

  // A read with nothing on its way waits out the time, then ends.
  PcUseHeadless();
  PcSetStopTime(5'000);
  EXPECT_THROW(PcReadKey(), ProgramExit);
  EXPECT_EQ(PcNow(), 5'000u);

  // A read with a keystroke on its way before the stop gets it.
  PcUseHeadless();
  PcSetStopTime(5'000);
  PcQueueKey(3'000, {'z', 0}, true);
  EXPECT_EQ(PcReadKey(), 'z');
  EXPECT_EQ(PcNow(), 3'000u);
}

}  // namespace
