// Guard points beside the trail: when they are laid (from the fifth trail
// step, pausing five steps after a turn), on which side, the full store, and
// which records CheckHits tests.
#include <gtest/gtest.h>

#include <vector>

#include "core/services.h"
#include "core/state.h"
#include "hazards/hazards.h"
#include "playfield/playfield.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using flowtest::PaintField;

namespace {

class GuardTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    PaintField();
    G.SoundOff = 1;
    G.MeanieSpeed = 6;
    // One meanie, parked far from the cut: a still point in the corner.
    G.SegAX[1] = G.SegBX[1] = 560, G.SegAY[1] = G.SegBY[1] = 300;
    G.MeanieVAX[1] = G.MeanieVBX[1] = G.MeanieVAY[1] = G.MeanieVBY[1] = 0;
  }
};

// A cut right from the left frame, turning down after 8 trail steps. Each
// run makes one step because a key is waiting.
TEST_F(GuardTest, LaidFromTheFifthTrailStepAndPausedFiveStepsAfterATurn) {
  G.PlayerX = 28, G.PlayerY = 180, G.PrevX = 24, G.PrevY = 180;
  PcHeadlessPushKey('x');
  TurnTo(Direction::Right);
  std::vector<int> recordedAt;  // TrailSteps seen by the step that recorded
  auto step = [&](bool turnDown) {
    const int seen = G.TrailSteps, before = G.GuardCount;
    if (turnDown) {
      TurnTo(Direction::Down);
    } else {
      RunMarker();
    }
    if (G.GuardCount > before) recordedAt.push_back(seen);
  };
  while (G.TrailSteps < 8) step(false);
  const int turnX = G.PlayerX;
  step(true);
  while (G.TrailSteps < 20) step(false);
  EXPECT_EQ(recordedAt,
            (std::vector<int>{5, 6, 7, 13, 14, 15, 16, 17, 18, 19}));
  ASSERT_EQ(G.GuardCount, 10);
  // Before the turn: below the horizontal run, behind the marker's tail.
  const GuardRecord& first = G.GuardPoints[1];
  EXPECT_EQ(first.Y1, 183);
  EXPECT_EQ(first.Y3, 185);
  EXPECT_EQ(first.X1 - first.X3, 2);
  // After it: right of the vertical run.
  const GuardRecord& fourth = G.GuardPoints[4];
  EXPECT_EQ(fourth.X1, turnX + 3);
  EXPECT_EQ(fourth.X3, turnX + 5);
  EXPECT_EQ(fourth.Y1 - fourth.Y3, 2);
  EXPECT_EQ(G.Zapped, 0);  // none of them touches the trail
}

struct SideCase {
  const char* intent;
  int dx, dy;
  int x1, y1, x2, y2, x3, y3;  // relative to the tail (PrevX, PrevY)
};

TEST_F(GuardTest, PointsLieDiagonallyBehindTheTail) {
  const SideCase cases[] = {
      {"right: below and behind", 4, 0, -3, 3, -4, 4, -5, 5},
      {"left: below and behind", -4, 0, 3, 3, 4, 4, 5, 5},
      {"down: right and behind", 0, 3, 3, -3, 4, -4, 5, -5},
      {"up: right and behind", 0, -3, 3, 3, 4, 4, 5, 5},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.intent);
    G.MoveDX = c.dx, G.MoveDY = c.dy;
    G.PrevX = 200, G.PrevY = 150;
    G.TrailSteps = 5, G.GuardNext = 5, G.GuardCount = 0;
    StepMeanies();
    ASSERT_EQ(G.GuardCount, 1);
    EXPECT_EQ(G.GuardNext, 6);
    const GuardRecord& r = G.GuardPoints[1];
    EXPECT_EQ(r.X1, 200 + c.x1);
    EXPECT_EQ(r.Y1, 150 + c.y1);
    EXPECT_EQ(r.X2, 200 + c.x2);
    EXPECT_EQ(r.Y2, 150 + c.y2);
    EXPECT_EQ(r.X3, 200 + c.x3);
    EXPECT_EQ(r.Y3, 150 + c.y3);
  }
}

TEST_F(GuardTest, NoRecordsWithoutMeanies) {
  G.MeanieSets = 0;
  G.TrailSteps = 5, G.GuardNext = 5;
  StepMeanies();
  EXPECT_EQ(G.GuardCount, 0);
}

TEST_F(GuardTest, FullStoreStopsRecordingAndKeepsTheEarlierRecords) {
  G.GuardCount = kGuardCapacity;
  G.GuardPoints[kGuardCapacity] = {1, 2, 3, 4, 5, 6};
  G.MoveDX = 4, G.PrevX = 200, G.PrevY = 150;
  G.TrailSteps = 400, G.GuardNext = 400;
  StepMeanies();
  EXPECT_EQ(G.GuardCount, kGuardCapacity);
  EXPECT_EQ(G.GuardPoints[kGuardCapacity].X1, 1);
  EXPECT_EQ(G.GuardPoints[kGuardCapacity].Y3, 6);
}

struct HitCase {
  const char* intent;
  int count;
  std::vector<int> struck;  // records with a non-red first point
  bool zapped;
  int hitRecord;  // whose point HitX, HitY report
};

// Record r's points stand at (100 + 4 r, 100..102): red unless struck.
TEST_F(GuardTest, CheckHitsTestsRecordsOneToTwiceHalfTheCount) {
  const HitCase cases[] = {
      {"a single record is not tested", 1, {1}, false, 0},
      {"odd count: the newest waits", 3, {3}, false, 0},
      {"odd count: record 2 is tested", 3, {2}, true, 2},
      {"even count: the last is tested", 4, {4}, true, 4},
      {"a later hit in the same round overwrites", 6, {1, 6}, true, 6},
      {"after a hit the partner becomes record 2h, not h + i",
       6,
       {1, 4},
       true,
       1},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintField();
    G.Zapped = 0, G.HitX = 0, G.HitY = 0, G.ZappedByMine = 1;
    G.GuardCount = static_cast<int16_t>(c.count);
    for (int r = 1; r <= c.count; ++r) {
      const int16_t x = static_cast<int16_t>(100 + 4 * r);
      G.GuardPoints[r] = {x, 100, x, 101, x, 102};
    }
    for (int r : c.struck) PutPixel(100 + 4 * r, 100, 15);
    CheckHits();
    EXPECT_EQ(G.Zapped, c.zapped ? 1 : 0);
    if (c.zapped) {
      EXPECT_EQ(G.HitX, 100 + 4 * c.hitRecord);
      EXPECT_EQ(G.HitY, 100);
      EXPECT_EQ(G.ZappedByMine, 0);
    }
  }
}

TEST_F(GuardTest, DemoHitIsFlaggedOnlyInTheDemo) {
  for (uint8_t demo : {0, 1}) {
    PaintField();
    G.DemoMode = demo, G.DemoHit = 0, G.Zapped = 0;
    G.GuardCount = 2;
    G.GuardPoints[1] = {100, 100, 100, 101, 100, 102};
    G.GuardPoints[2] = {110, 100, 110, 101, 110, 102};
    PutPixel(110, 102, 2);
    CheckHits();
    EXPECT_EQ(G.Zapped, 1);
    EXPECT_EQ(G.DemoHit, demo);
  }
}

}  // namespace
