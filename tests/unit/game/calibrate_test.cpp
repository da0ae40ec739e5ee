// Speed calibration: the factor from the measured time, the measurement of
// the clock animation on the stopwatch, and the clock screen it draws.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "platform/headless/headless.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

namespace {

using flowtest::At;
using flowtest::Count;
using flowtest::Screen;

class CalibrateTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    TimerUseClock(nullptr);
    TimerCalibrate();  // as at start-up: the overhead of an empty interval
  }
  void TearDown() override { TimerUseClock(nullptr); }

  // A stopwatch clock that runs `measured` microseconds while virtual time
  // runs the 6.4 s of the animation's waits: the platform wait seen as too
  // slow (measured above 6.4 s) or too fast (below).
  static inline uint64_t measured = 6'400'000;
  static uint64_t StretchedClock() { return PcMicros() * measured / 6'400'000; }

  // Pixels of the dial's inside (well within its red ring) that are neither
  // the white face nor the black marks, hub and "TIMEX".
  static int StrayDialPixels(const Screen& s) {
    int n = 0;
    for (int y = 100; y <= 220; ++y)
      for (int x = 247; x <= 403; ++x) {
        const double dx = (x - 325) / 76.0, dy = (y - 160) / 58.0;
        if (dx * dx + dy * dy > 1.0) continue;
        const int c = At(s, x, y);
        n += c != 15 && c != 0;
      }
    return n;
  }
};

// ---- The factor ----

TEST_F(CalibrateTest, FactorIsSevenAndAHalfOverTheTimeRoundedHalvesUp) {
  struct Case {
    const char* intent;
    double seconds;
    int factor;
  } cases[] = {
      {"0.5 rounds up", 15.000, 1},
      {"just under 0.5 rounds down: every scaled wait vanishes", 15.001, 0},
      {"1.5 rounds up", 5.000, 2},
      {"just under 1.5", 5.001, 1},
      {"2.5 rounds up", 3.000, 3},
      {"the accurate wait", 6.400, 1},
      {"a wait four times too fast", 1.600, 5},
      {"a very slow wait", 60.000, 0},
      {"zero cannot be divided by: the nominal factor", 0.0, 1},
      {"below zero likewise", -1.0, 1},
      {"the largest byte", 7.5 / 255.4, 255},
      {"above a byte: held at 255, not wrapped", 0.029, 255},
      {"far above a byte", 0.001, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpeedFactorFor(c.seconds), c.factor) << c.intent;
  }
}

// ---- The measurement ----

TEST_F(CalibrateTest, AccurateWaitsMeasureSixPointFourSecondsAndFactorOne) {
  G.SpeedFactor = 9;  // the calibration's waits are plain, not scaled
  const uint64_t start = PcMicros();
  CalibrateSpeed();
  EXPECT_EQ(G.CalibSeconds, 6);
  EXPECT_EQ(G.CalibMilli, 400);
  EXPECT_EQ(G.SpeedFactor, 1);
  EXPECT_EQ(G.Calibrated, 1);
  // 64 waits of 100 ms and the two short fades around them.
  const uint64_t took = PcMicros() - start;
  EXPECT_GE(took, 6'400'000u);
  EXPECT_LT(took, 7'000'000u);
}

TEST_F(CalibrateTest, APauseInTheMiddleIsNoTimeAtAllToTheClock) {
  // Paused three seconds in, for a minute of real time.
  std::string error;
  ASSERT_TRUE(PcHeadlessLoadScript(
      "wait 3000\nkey Pause\nwait 60000\nkey Space\nwait 20000\n", &error))
      << error;
  CalibrateSpeed();
  EXPECT_EQ(G.CalibSeconds, 6);
  EXPECT_EQ(G.CalibMilli, 400);
  EXPECT_EQ(G.SpeedFactor, 1);
}

// The time goes into the factor as seconds plus milliseconds: the half
// millisecond added to each case would tip 15.000 and 5.000 the wrong way if
// the microseconds counted.
TEST_F(CalibrateTest, MeasuredTimeGivesTheFactorWithoutItsMicroseconds) {
  struct Case {
    uint64_t micros;
    int seconds, millis, factor;
  } cases[] = {
      {15'000'500, 15, 0, 1}, {15'001'500, 15, 1, 0}, {5'000'500, 5, 0, 2},
      {5'001'500, 5, 1, 1},   {1'600'000, 1, 600, 5},
  };
  for (const Case& c : cases) {
    measured = c.micros;
    TimerUseClock(&StretchedClock);
    G.Calibrated = 0;
    G.SpeedFactor = 1;
    CalibrateSpeed();
    EXPECT_EQ(G.CalibSeconds, c.seconds) << c.micros;
    EXPECT_EQ(G.CalibMilli, c.millis) << c.micros;
    EXPECT_EQ(G.SpeedFactor, c.factor) << c.micros;
    EXPECT_EQ(G.Calibrated, 1);
  }
}

// ---- The clock screen ----

TEST_F(CalibrateTest, ClockScreenShowsTheWatchAndTheHandsTurnInXor) {
  flowtest::ScratchDir dir;
  flowtest::LoadScript(
      "wait 1000\npixels hand1.pgm\nwait 3500\npixels hand2.pgm\n"
      "wait 10000\n");
  CalibrateSpeed();
  const Screen s = flowtest::CopyScreen();

  // Case, dial, hub and hour marks along the horizontal through the centre.
  EXPECT_EQ(At(s, 412, 160), 7) << "case outline";
  EXPECT_EQ(At(s, 409, 160), 8) << "case";
  EXPECT_EQ(At(s, 405, 160), 4) << "dial ring";
  EXPECT_EQ(At(s, 360, 160), 15) << "dial";
  EXPECT_EQ(At(s, 392, 160), 0) << "3 o'clock mark";
  EXPECT_EQ(At(s, 257, 160), 0) << "9 o'clock mark";
  EXPECT_EQ(At(s, 325, 110), 0) << "12 o'clock mark";
  EXPECT_EQ(At(s, 325, 210), 0) << "6 o'clock mark";
  EXPECT_EQ(At(s, 328, 160), 0) << "hub";
  EXPECT_EQ(At(s, 325, 160), 15) << "inside the hub";
  const int timex = Count(s, 305, 180, 344, 187, 0);
  EXPECT_GT(timex, 30);
  EXPECT_LT(timex, 160);
  // The two red texts above and below the case, on the blue background.
  EXPECT_GT(Count(s, 150, 50, 639, 90, 4), 300);
  EXPECT_GT(Count(s, 150, 235, 639, 285, 4), 300);
  EXPECT_EQ(Count(s, 0, 95, 239, 230, 4) + Count(s, 411, 95, 639, 230, 4), 0)
      << "no red beside the case";
  // A smiley in the frame's top left corner.
  EXPECT_GT(Count(s, 50, 10, 72, 32, 14) + Count(s, 50, 10, 72, 32, 15), 20);

  // Light grey XOR over white shows dark grey: the first hand while the
  // sweep goes round the first time, then only the second hand.
  const Screen h1 = flowtest::ReadPgm(dir.File("hand1.pgm"));
  const Screen h2 = flowtest::ReadPgm(dir.File("hand2.pgm"));
  ASSERT_FALSE(h1.empty());
  ASSERT_FALSE(h2.empty());
  EXPECT_EQ(At(h1, 325, 140), 8) << "first hand";
  EXPECT_EQ(At(h1, 340, 150), 15);
  EXPECT_EQ(At(h2, 325, 140), 15) << "first hand taken off";
  EXPECT_EQ(At(h2, 340, 150), 8) << "second hand";
  // Every line drawn twice: the dial ends exactly as it was drawn.
  EXPECT_GT(StrayDialPixels(h1), 0);
  EXPECT_EQ(StrayDialPixels(s), 0);

  // The screen is left blacked out.
  std::vector<uint8_t> shown(kScreenWidth * kScreenHeight * 3);
  PcRenderShown(shown.data());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 0),
            static_cast<long>(shown.size()));
}

}  // namespace
