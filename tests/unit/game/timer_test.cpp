// The precision timer on a clock the test sets: the overhead clamp, one
// tick, the accumulated restart, long intervals and the text report.
#include "frontend/timer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

uint64_t fakeNow = 0;
uint64_t FakeClock() { return fakeNow; }

struct Reading {
  int s, ms, us;
  bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* os) {
  *os << r.s << " s " << r.ms << " ms " << r.us << " us";
}

class TimerTest : public testing::Test {
 protected:
  void SetUp() override {
    fakeNow = 1'000'000'000;  // far from 0: nothing relies on a zero start
    TimerUseClock(FakeClock);
  }
  void TearDown() override { TimerUseClock(nullptr); }

  // An overhead of `us` microseconds, captured as the start-up does.
  static void CalibrateWith(uint64_t us) {
    TimerReset();
    TimerStart();
    fakeNow += us;
    TimerStop();
  }
  static Reading Measure(uint64_t us) {
    TimerStart();
    fakeNow += us;
    TimerStop();
    return Read();
  }
  static Reading Read() {
    int16_t us = -1, ms = -1, s = -1;
    TimerRead(us, ms, s);
    return {s, ms, us};
  }
};

TEST_F(TimerTest, MeasuresLessTheOverheadAndNeverBelowZero) {
  CalibrateWith(7);
  const struct {
    const char* intent;
    uint64_t us;
    int s, ms, micros;
  } cases[] = {
      {"a stop right after the start", 0, 0, 0, 0},
      {"fewer counts than the overhead", 5, 0, 0, 0},
      {"exactly the overhead", 7, 0, 0, 0},
      {"one tick: 54 ms 925 us less the overhead", 54925, 0, 54, 918},
      {"one tick and a little: borrow not needed", 54925 + 3, 0, 54, 921},
      {"most of a second tick", 2 * 54925 - 848, 0, 108, 995},
      {"40 ticks and 3 us: borrow a millisecond", 40 * 54925 + 3, 2, 196, 996},
      {"across a second", 1'234'567, 1, 234, 560},
      {"beyond 65.6 s keeps counting", 100'000'000, 99, 999, 993},
      {"an hour and more", 4'000'000'007, 4000, 0, 0},
  };
  for (const auto& c : cases) {
    const Reading r = Measure(c.us);
    EXPECT_EQ(r.s, c.s) << c.intent;
    EXPECT_EQ(r.ms, c.ms) << c.intent;
    EXPECT_EQ(r.us, c.micros) << c.intent;
  }
}

TEST_F(TimerTest, CalibrationTakesTheMicrosecondsOfAnEmptyInterval) {
  CalibrateWith(0);
  EXPECT_EQ(Measure(54925), (Reading{0, 54, 925}));
  CalibrateWith(30);
  EXPECT_EQ(Measure(1030), (Reading{0, 1, 0}));
}

TEST_F(TimerTest, ContinueAddsTheSavedInterval) {
  CalibrateWith(0);
  // 0 s 900 ms 800 us, then 0 s 200 ms 300 us more: 1 s 101 ms 100 us.
  EXPECT_EQ(Measure(900'800), (Reading{0, 900, 800}));
  TimerContinue();
  fakeNow += 200'300;
  TimerStop();
  EXPECT_EQ(Read(), (Reading{1, 101, 100}));
  // The next measurement starts afresh.
  EXPECT_EQ(Measure(2'000), (Reading{0, 2, 0}));
}

TEST_F(TimerTest, ReportWritesThreeLines) {
  CalibrateWith(0);
  Measure(12'005'000);
  ASSERT_EQ(Read(), (Reading{12, 5, 0}));
  testing::internal::CaptureStdout();
  TimerReport();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Seconds: 12\r\nMilli-seconds: 5\r\nMicro-seconds: 0\r\n");
}

}  // namespace
