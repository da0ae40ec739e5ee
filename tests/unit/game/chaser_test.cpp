// The chaser: its clock and the thresholds of levels 4, 5, 30 and 31, the
// alarm, the aim, the catch with its halved clock, and 16-bit movement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/state.h"
#include "hazards/hazards.h"
#include "platform/platform.h"
#include "playfield/playfield.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using flowtest::PaintField;
using flowtest::ToneCount;
using flowtest::Tones;

namespace {

// This tone occurs once among the alarm's fifty, so counting it in the sound log counts the
// alarms.
constexpr int kFirstAlarmTone = 2230;

class ChaserTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    PaintField();
    G.MeanieSpeed = 6;
    ResetMeanies();
    // The marker stands on the frame below the field, far from the chaser, so no catch disturbs a
    // test that does not ask for one.
    G.PlayerX = 320, G.PlayerY = 330;
    G.ChaserX = 100, G.ChaserY = 100, G.ChaserDX = 3, G.ChaserDY = 2;
  }
};

// The fields up to steps describe the start and the number of steps to run; clockAfter, alarms and
// movedX are the totals expected after all of them.
struct ClockCase {
  const char* intent;
  int level, clock, sets, trailSteps, steps;
  int clockAfter, alarms, movedX;
};

TEST_F(ChaserTest, WakesByLevelAndClock) {
  // The alarm belongs to the single step on which level 5 reaches 4501: starting from 4501, three
  // steps move the chaser 9 pixels in silence. With two meanie sets one step sounds the alarm and
  // moves the chaser twice, yet the clock advances only once.
  const ClockCase cases[] = {
      {"level 4: the clock never moves", 4, 0, 1, 0, 200, 0, 0, 0},
      {"level 5, one step short", 5, 4499, 1, 0, 1, 4500, 0, 0},
      {"level 5 wakes at 4501 with the alarm", 5, 4500, 1, 0, 1, 4501, 1, 3},
      {"level 5: the clock stops at 4502", 5, 4501, 1, 0, 3, 4502, 0, 9},
      {"level 5 while cutting: alarm, no move", 5, 4500, 1, 3, 1, 4501, 1, 0},
      {"level 5, two meanies: alarm twice, 6 pixels", 5, 4500, 2, 0, 1, 4501, 2,
       6},
      {"level 30 still asleep at 2000", 30, 1999, 1, 0, 1, 2000, 0, 0},
      {"level 30 wakes at 2001 without an alarm", 30, 2000, 1, 0, 1, 2001, 0,
       3},
      {"level 31 is awake from the first step", 31, 0, 1, 0, 1, 1, 0, 3},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.intent);
    // The sound log keeps growing from case to case, so only tones after this point belong to the
    // current one.
    const std::size_t logFrom = PcHeadlessSoundLog().size();
    G.Level = static_cast<uint8_t>(c.level);
    G.LevelClock = static_cast<int16_t>(c.clock);
    G.MeanieSets = static_cast<uint8_t>(c.sets);
    G.TrailSteps = static_cast<int16_t>(c.trailSteps);
    // The course need not be reset: from here the marker is to the right and below, so a new aim
    // gives 3 and 2 again, the same as keeping the course.
    G.ChaserX = 100, G.ChaserY = 100;
    for (int i = 0; i < c.steps; ++i) StepMeanies();
    EXPECT_EQ(G.LevelClock, c.clockAfter);
    EXPECT_EQ(ToneCount(kFirstAlarmTone, logFrom), c.alarms);
    EXPECT_EQ(G.ChaserX - 100, c.movedX);
    // The chaser goes 2 pixels down for every 3 across, so 9 across means 9 / 3 * 2 = 6 down.
    EXPECT_EQ(G.ChaserY - 100, c.movedX / 3 * 2);
  }
}

TEST_F(ChaserTest, AlarmIsFiftyFixedTonesThenSilence) {
  G.SpeedFactor = 3;  // not scaled
  SoundChaserAlarm();
  const std::vector<int> expected = {
      2230, 824,  2724, 2371, 3821, 2576, 3993, 975,  2704, 1182,
      343,  3089, 1981, 3526, 2039, 2293, 3812, 2739, 1354, 30,
      2821, 3955, 3096, 2998, 790,  574,  3654, 3136, 2357, 3458,
      2757, 1151, 374,  2515, 1120, 3508, 644,  1092, 2174, 3843,
      697,  628,  1072, 709,  2307, 1992, 1140, 623,  2439, 2958};
  EXPECT_EQ(Tones(), expected);
  const auto& log = PcHeadlessSoundLog();
  // Fifty tones and one closing silence. Each tone lasts until the next entry, so the gaps checked
  // below are the tone lengths.
  ASSERT_EQ(log.size(), 51u);
  for (std::size_t i = 1; i < log.size(); ++i) {
    EXPECT_EQ(log[i].micros - log[i - 1].micros, 18000u) << i;
  }
  EXPECT_EQ(log.back().hz, 0);

  G.SoundOff = 1;
  SoundChaserAlarm();
  // A muted alarm must add nothing to the log, not even the closing silence.
  EXPECT_EQ(log.size(), 51u);
}

// The aim is the step's first draw; clocks are picked where it is 0 (re-aim
// at the marker) or not (keep the course).
TEST_F(ChaserTest, ReAimsOnlyWhenTheAimDrawIsZero) {
  struct Case {
    const char* intent;
    bool aimZero;
    int chaserX, chaserY, dx, dy;
  } cases[] = {
      {"left of and above the marker", true, 100, 100, 3, 2},
      {"right of and below it", true, 400, 340, -3, -2},
      {"on the marker's row, left of it: right and up", true, 100, 200, 3, -2},
      {"no aim: keeps its course", false, 100, 100, -3, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    int cc = 0;
    // Looks for the first hundredth of a second whose draw is of the kind the case needs.
    for (; cc < 100; ++cc) {
      PcHeadlessSetClock(12, 0, 4, cc);
      PcRandomize();
      if ((PcRandom(4) == 0) == c.aimZero) break;
    }
    // Reaching 100 means that no clock setting gave the wanted draw, and the case would prove
    // nothing.
    ASSERT_LT(cc, 100);
    G.Level = 31, G.LevelClock = 0, G.MeanieSets = 1, G.TrailSteps = 0;
    G.ChaserX = static_cast<int16_t>(c.chaserX);
    G.ChaserY = static_cast<int16_t>(c.chaserY);
    // The start course points left and up, away from the marker in the last case. A new aim there
    // would give 3 and 2, so an unchanged course shows that none was taken.
    G.ChaserDX = -3, G.ChaserDY = -2;
    G.PlayerX = 320, G.PlayerY = 200;
    StepMeanies();
    EXPECT_EQ(G.ChaserDX, c.dx);
    EXPECT_EQ(G.ChaserDY, c.dy);
    // The aim comes before the move, so the same step already follows the new course: 100 becomes
    // 103.
    EXPECT_EQ(G.ChaserX, c.chaserX + c.dx);
  }
}

struct CatchCase {
  const char* intent;
  int level, clock, offsetX, offsetY, trailSteps;
  bool caught;
};

TEST_F(ChaserTest, CatchesWithinFivePixelsOnceTheCollisionIsLive) {
  // The catch goes live 1000 clock steps before the chaser wakes, at 3501 against 4501 on level 5
  // and at 1001 against 2001 on level 30, so a sleeping chaser can still catch. The reach is a
  // box, 5 pixels on each axis and inclusive, not a circle.
  const CatchCase cases[] = {
      {"level 5 at 3500: not yet live", 5, 3500, 0, 0, 0, false},
      {"level 5 at 3501: caught", 5, 3501, 0, 0, 0, true},
      {"box corner, 5 and 5 away", 5, 4502, 5, -5, 0, true},
      {"6 pixels away", 5, 4502, 6, 0, 0, false},
      {"while cutting, too", 5, 4502, -5, 5, 4, true},
      {"level 30 at 1000: not live", 30, 1000, 0, 0, 0, false},
      {"level 30 at 1001", 30, 1001, 0, 0, 0, true},
      {"level 31 always live", 31, 0, 0, 0, 0, true},
  };
  for (const CatchCase& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintField();
    // ZappedByMine starts at 1 so that a catch can be seen to clear it.
    G.Lives = 6, G.LivesText = "6", G.Zapped = 0, G.ZappedByMine = 1;
    G.Level = static_cast<uint8_t>(c.level);
    G.LevelClock = static_cast<int16_t>(c.clock);
    G.PlayerX = 320, G.PlayerY = 200, G.TrailSteps = c.trailSteps;
    G.ChaserX = static_cast<int16_t>(320 + c.offsetX);
    G.ChaserY = static_cast<int16_t>(200 + c.offsetY);
    G.GuardCount = 0;
    CheckHits();
    EXPECT_EQ(G.Lives, c.caught ? 5 : 6);
    if (c.caught) {
      EXPECT_EQ(G.ChaserX, 24);
      EXPECT_EQ(G.ChaserY, 16);
      // The halving drops the remainder: 3501 becomes 1750.
      EXPECT_EQ(G.LevelClock, c.clock / 2);
      EXPECT_EQ(G.Zapped, 0);  // the life-lost sequence cleared it
      EXPECT_EQ(G.ZappedByMine, 0);
      EXPECT_EQ(Pixel(24, 16), 14);  // parked on blue: white XOR shows yellow
    }
  }
}

TEST_F(ChaserTest, AfterACatchAtLevelFiveItWakesAgain2250StepsLater) {
  G.Level = 5, G.LevelClock = 4502;
  // One step moves the chaser at most 3 pixels across and 2 down, so it is still inside the catch
  // box when hits are checked.
  G.ChaserX = 320, G.ChaserY = 330;
  StepMeanies();  // clock stays at 4502; the chaser sits on the marker
  ASSERT_EQ(G.Lives, 5);
  ASSERT_EQ(G.LevelClock, 2251);
  const std::size_t logFrom = PcHeadlessSoundLog().size();
  // Takes the clock from 2251 to 4500, the last value at which the chaser sleeps.
  for (int i = 0; i < 2249; ++i) StepMeanies();
  EXPECT_EQ(ToneCount(kFirstAlarmTone, logFrom), 0);
  EXPECT_EQ(G.ChaserX, 24);  // parked while asleep
  StepMeanies();
  EXPECT_EQ(G.LevelClock, 4501);
  EXPECT_EQ(ToneCount(kFirstAlarmTone, logFrom), 1);
  EXPECT_NE(G.ChaserX, 24);
}

TEST_F(ChaserTest, PositionIsSixteenBitAndUnbounded) {
  G.Level = 31;
  G.TrailSteps = 0;
  // Each coordinate is one step from wrapping: 32766 + 3 = 32769, which is -32767 in 16 bits, and
  // -32767 - 2 comes out as 32767.
  G.ChaserX = 32766, G.ChaserY = -32767, G.ChaserDX = 3, G.ChaserDY = -2;
  StepChaser(1);
  EXPECT_EQ(G.ChaserX, -32767);
  EXPECT_EQ(G.ChaserY, 32767);
}

// While a cut is open the chaser stands still; a dip of one trail step
// back onto the frame ends the cut, so an awake chaser moves on after it.
TEST_F(ChaserTest, MovesAgainAfterADipBackOntoTheFrame) {
  G.Level = 31;  // awake from the first step, and no alarm
  G.MeanieSets = 1;
  G.GameSpeed = 2, G.SpeedFactor = 1;
  SetWriteMode(kXorPut);
  G.PrevX = 316, G.PrevY = 330;
  // From 330 the marker passes 327 and 324 on the frame and stops at 321, the field's bottom row,
  // so just one of its three moves counts as a trail step.
  G.MoveDX = 0, G.MoveDY = -3, G.StopX = 0, G.StopY = 321;
  RunMarker();  // one trail step onto the field's edge
  ASSERT_EQ(G.TrailSteps, 1);
  G.MoveDY = 3, G.StopY = 330;
  RunMarker();  // back onto the frame
  ASSERT_EQ(G.Zapped, 0);
  const int x = G.ChaserX, y = G.ChaserY;
  StepMeanies();
  // Only the distance is checked, since a new aim may turn the chaser either way.
  EXPECT_EQ(std::abs(G.ChaserX - x), 3);
  EXPECT_EQ(std::abs(G.ChaserY - y), 2);
}

}  // namespace
