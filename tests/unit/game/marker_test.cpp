// The marker's movement step and the trail store: run lengths, the first
// trail step, the dip that does not capture, the XOR look of the trail,
// mine hits, a zig-zag cut longer than the old 15-point store, and the
// reversal and corner rules of a turn while cutting.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/services.h"
#include "core/state.h"
#include "playfield/playfield.h"
#include "support/case_name.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using flowtest::PaintField;
using flowtest::ToneCount;

namespace {

class MarkerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    PaintField();
    G.MeanieSets = 0;  // no meanie crosses the field
    G.SoundOff = 1;
  }
  // Puts the marker (drawn, XOR) with its head at (x, y) and its tail 4
  // pixels to the left, as at the start of a game, and sets the run.
  void PlaceMarker(int x, int y, int dx, int dy, int stopX, int stopY) {
    G.PlayerX = x, G.PlayerY = y;
    G.PrevX = x - 4, G.PrevY = y;
    G.MoveDX = dx, G.MoveDY = dy, G.StopX = stopX, G.StopY = stopY;
    SetWriteMode(kXorPut);
    SetLineStyle(0, 0, 3);
    SetColor(15);
    Line(G.PlayerX, G.PlayerY, G.PrevX, G.PrevY);
  }
};

struct RunCase {
  const char* intent;
  int dx, dy, stopX, stopY;
  int headX, headY, steps;
};

// Level 5 makes LevelClock count the hazard steps: one per pass, the last
// pass being the one that finds the head on its stop.
TEST_F(MarkerTest, RunsStopOnTheirStopCoordinate) {
  const RunCase cases[] = {
      {"right along the bottom frame", 4, 0, 616, 0, 616, 330, 74},
      {"up from the bottom frame across the field", 0, -3, 0, 24, 320, 24, 102},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintField();
    G.Level = 5, G.LevelClock = 0;
    PlaceMarker(320, 330, 0, 0, 0, 0);
    G.MoveDX = c.dx, G.MoveDY = c.dy, G.StopX = c.stopX, G.StopY = c.stopY;
    RunMarker();
    EXPECT_EQ(G.PlayerX, c.headX);
    EXPECT_EQ(G.PlayerY, c.headY);
    EXPECT_EQ(G.LevelClock - 1, c.steps);
    // The marker rests on blue, where white XOR shows yellow.
    EXPECT_EQ(Pixel((G.PlayerX + G.PrevX) / 2, (G.PlayerY + G.PrevY) / 2), 14);
  }
}

TEST_F(MarkerTest, PressingTowardTheStopOnItDoesNotMove) {
  PlaceMarker(616, 330, 4, 0, 616, 0);
  G.Level = 5;
  RunMarker();
  EXPECT_EQ(G.PlayerX, 616);
  EXPECT_EQ(G.LevelClock, 1);  // one hazard step all the same
}

// Up from the bottom frame: the first trail step is the one onto the field's
// edge at 321, storing the tail (x, 324); the steps onto 36 and 33, with blue
// two steps on, are not trail steps.
TEST_F(MarkerTest, TrailStepsNeedRedTwoStepsAhead) {
  struct Case {
    int stopY, trailSteps;
  } cases[] = {{321, 1}, {39, 95}, {33, 95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopY);
    PaintField();
    G.TrailSteps = 0, G.TrailCount = 0;
    PlaceMarker(320, 330, 0, -3, 0, c.stopY);
    RunMarker();
    EXPECT_EQ(G.PlayerY, c.stopY);
    EXPECT_EQ(G.TrailSteps, c.trailSteps);
    ASSERT_EQ(G.TrailCount, 1);
    EXPECT_EQ(G.TrailX[1], 320);
    EXPECT_EQ(G.TrailY[1], 324);
    EXPECT_EQ(G.AheadColour, 4);  // what turning takes as cutting
  }
}

TEST_F(MarkerTest, OnlyACutOfTwoOrMoreStepsCaptures) {
  struct Case {
    int stepsIn;
    bool captures;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepsIn);
    PaintField();
    G.TrailSteps = 0, G.TrailCount = 0, G.PercentText = "0";
    G.SoundOff = 0;
    const std::size_t logFrom = PcHeadlessSoundLog().size();
    PlaceMarker(320, 330, 0, -3, 0, 324 - 3 * c.stepsIn);
    RunMarker();
    ASSERT_EQ(G.TrailSteps, c.stepsIn);
    // Straight back down onto the frame.
    G.MoveDY = 3, G.StopY = 330;
    RunMarker();
    EXPECT_EQ(G.PlayerY, 330);
    EXPECT_EQ(ToneCount(120, logFrom) > 0, c.captures);  // the capture's chirp
    EXPECT_EQ(G.PercentText == " 0", c.captures);
    // Either way the cut is over.
    EXPECT_EQ(G.TrailSteps, 0);
    EXPECT_EQ(G.TrailCount, 0);
  }
}

// A dip of one trail step back onto blue captures nothing and ends the cut:
// its one trail step is taken off the screen again, and a cut made after it
// leaves the same picture as the same cut made without the dip (its own
// start stored, its own trail painted blue, the same side filled). The dip:
// one step up onto the field's edge, then a turn left onto a claimed line
// one step away (no corner is stored after a single trail step).
TEST_F(MarkerTest, ADipEndsTheCutAndTheNextCutStartsClean) {
  const auto claimedLine = [] {
    SetFillStyle(kSolidFill, 1);
    Bar(315, 33, 317, 321);
  };
  const auto cutUpAt200 = [this] {
    G.MoveDX = -4, G.MoveDY = 0, G.StopX = 200, G.StopY = 0;
    RunMarker();  // along the bottom frame
    G.MoveDX = 0, G.MoveDY = -3, G.StopX = 0, G.StopY = 24;
    RunMarker();  // across the field: captured at the top frame
  };
  // The fill colour is a random draw, different in the two runs: pixels of
  // the one run's fill colour stand for the other's.
  const auto sameButFill = [](const flowtest::Screen& a,
                              const flowtest::Screen& b) {
    const int fillA = flowtest::At(a, 250, 100),
              fillB = flowtest::At(b, 250, 100);
    int differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      differ += a[i] != b[i] && !(a[i] == fillA && b[i] == fillB);
    }
    return differ;
  };
  claimedLine();
  PlaceMarker(320, 330, 0, 0, 0, 0);
  cutUpAt200();
  const flowtest::Screen withoutDip = flowtest::CopyScreen();
  const double percentWithoutDip = G.PercentCleared;
  ASSERT_GT(percentWithoutDip, 0);
  ASSERT_NE(flowtest::At(withoutDip, 250, 100), 4) << "the strip is filled";

  SetUp();
  claimedLine();
  const flowtest::Screen untouched = flowtest::CopyScreen();
  PlaceMarker(320, 330, 0, -3, 0, 321);
  RunMarker();  // one trail step onto the field's edge
  ASSERT_EQ(G.TrailSteps, 1);
  AimMarker(Direction::Left);
  G.StopX = 316;
  RunMarker();  // onto the claimed line: the dip
  ASSERT_EQ(G.PlayerX, 316);
  EXPECT_EQ(G.Zapped, 0);
  EXPECT_EQ(G.TrailSteps, 0);
  EXPECT_EQ(G.TrailCount, 0);
  EXPECT_EQ(G.GuardNext, 5);
  G.MoveDX = 0, G.MoveDY = 3, G.StopX = 0, G.StopY = 330;
  RunMarker();  // down the claimed line onto the frame
  // Nothing of the dip is left where it went.
  EXPECT_TRUE(
      flowtest::SameBox(flowtest::CopyScreen(), untouched, 318, 315, 330, 326));
  cutUpAt200();
  EXPECT_EQ(G.PercentCleared, percentWithoutDip);
  EXPECT_EQ(sameButFill(flowtest::CopyScreen(), withoutDip), 0);
  EXPECT_EQ(G.TrailSteps, 0);
}

// Dips that meet blue after steps that are no trail steps: only the one
// trail step's segment is taken off, wherever it lies behind the marker, and
// the field is as it was around it.
TEST_F(MarkerTest, ADipTakesOffItsOneTrailStepOnly) {
  const struct {
    const char* intent;
    bool band;           // a claimed band three rows high at y = 315
    int x, stopY;        // straight up from (x, 330) until stopY
    bool turnLeft;       // then left until x = 36
    int x1, y1, x2, y2;  // beside the resting marker: as it was
  } cases[] = {
      // The step onto 321 has the band two steps on (no trail step), the
      // step onto 318 is the trail step, and 315 is the band.
      {"straight on into a claimed band", true, 320, 315, false, 310, 320, 330,
       326},
      // The trail step onto (48, 321), then left: 44 and 40 have the frame
      // two steps on, 36 is the frame.
      {"after a turn into the field's corner", false, 48, 321, true, 42, 315,
       56, 326},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    SetUp();
    if (c.band) {
      SetFillStyle(kSolidFill, 1);
      Bar(40, 314, 604, 316);
    }
    const flowtest::Screen untouched = flowtest::CopyScreen();
    PlaceMarker(c.x, 330, 0, -3, 0, c.stopY);
    RunMarker();
    if (c.turnLeft) {
      ASSERT_EQ(G.TrailSteps, 1);
      AimMarker(Direction::Left);
      G.StopX = 36;
      RunMarker();
      ASSERT_EQ(G.PlayerX, 36);
    }
    EXPECT_EQ(G.PlayerY, c.stopY);
    EXPECT_EQ(G.TrailSteps, 0);
    EXPECT_EQ(G.TrailCount, 0);
    EXPECT_TRUE(flowtest::SameBox(flowtest::CopyScreen(), untouched, c.x1, c.y1,
                                  c.x2, c.y2));
  }
}

// A horizontal cut from the left frame, stopped at x = 100: white with a red
// joint column every 4 pixels, light green where it lies on the blue edge,
// black under the resting marker.
TEST_F(MarkerTest, TrailShowsWhiteWithRedJoints) {
  PlaceMarker(28, 180, 4, 0, 100, 0);
  RunMarker();
  ASSERT_EQ(G.PlayerX, 100);
  EXPECT_EQ(G.TrailCount, 1);
  EXPECT_EQ(G.TrailX[1], 36);
  struct Probe {
    int x, y, colour;
    const char* intent;
  } probes[] = {
      {35, 180, 1, "frame before the cut"},
      {37, 180, 10, "first segment on the blue edge"},
      {40, 180, 4, "joint drawn twice"},
      {42, 180, 15, "trail"},
      {42, 179, 15, "trail, upper row"},
      {42, 181, 15, "trail, lower row"},
      {42, 182, 4, "beside the 3-pixel trail"},
      {44, 180, 4, "joint"},
      {90, 180, 15, "trail"},
      {96, 180, 11, "joint under the marker"},
      {98, 180, 0, "newest segment under the marker"},
      {101, 180, 4, "ahead of the head"},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.intent << " at " << p.x;
  }
}

TEST_F(MarkerTest, YellowAheadIsAMineOnlyOnAMinefieldWhileCutting) {
  struct Case {
    const char* intent;
    int mineX;
    uint8_t minefield;
    bool hit;
  } cases[] = {
      {"mine met after several trail steps", 60, 1, true},
      {"same yellow with the minefield off", 60, 0, false},
      {"mine met after the first trail step", 44, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintField();
    G.Lives = 6, G.LivesText = "6", G.ZappedByMine = 0;
    G.TrailSteps = 0, G.TrailCount = 0;
    G.MinefieldOn = c.minefield;
    SetFillStyle(kSolidFill, 14);
    Bar(c.mineX, 170, c.mineX + 2, 190);
    PlaceMarker(28, 180, 4, 0, 100, 0);
    RunMarker();
    EXPECT_EQ(G.ZappedByMine, c.hit ? 1 : 0);
    EXPECT_EQ(G.Lives, c.hit ? 5 : 6);
    // A hit runs the life-lost sequence, which puts the marker back.
    EXPECT_EQ(G.PlayerX, c.hit ? 320 : 100);
  }
}

TEST_F(MarkerTest, ResetMarkerStartsAFreshCut) {
  G.Zapped = 1, G.TrailSteps = 9, G.TrailCount = 4, G.MoveDX = 4;
  G.HitX = 100, G.HitY = 90, G.GuardCount = 7, G.GuardNext = 30;
  ResetMarker();
  EXPECT_EQ(G.PlayerX, 320);
  EXPECT_EQ(G.PlayerY, 330);
  EXPECT_EQ(G.PrevX, 316);
  EXPECT_EQ(G.PrevY, 330);
  EXPECT_EQ(G.Zapped, 0);
  EXPECT_EQ(G.TrailSteps, 0);
  EXPECT_EQ(G.TrailCount, 0);
  EXPECT_EQ(G.MoveDX, 0);
  EXPECT_EQ(G.MoveDY, 0);
  EXPECT_EQ(G.HitX, 0);
  EXPECT_EQ(G.HitY, 0);
  EXPECT_EQ(G.GuardCount, 0);
  EXPECT_EQ(G.GuardNext, 5);
  for (int x = 316; x <= 320; ++x)
    for (int y = 329; y <= 331; ++y) EXPECT_EQ(Pixel(x, y), 14);
  EXPECT_EQ(Pixel(315, 330), 1);
  EXPECT_EQ(Pixel(321, 330), 1);
}

TEST_F(MarkerTest, TrailStoreNeverWritesPastItsEnd) {
  G.TrailCount = kTrailCapacity - 2;
  G.PlayerX = 100, G.PlayerY = 99;
  AddTrailCorner();  // only the two end slots are left: refused
  AddTrailStart();
  EXPECT_EQ(G.TrailCount, kTrailCapacity - 2);
  RedrawTrail(4);  // a lost life appends twice
  RedrawTrail(4);
  EXPECT_EQ(G.TrailCount, kTrailCapacity);
  EXPECT_EQ(G.TrailX[kTrailCapacity], 100);
  RedrawTrail(4);
  EXPECT_EQ(G.TrailCount, kTrailCapacity);
}

// Thirty corners, twice what the original store held: every corner is kept
// in order and the cut still captures.
TEST_F(MarkerTest, ZigZagCutKeepsEveryCornerInOrder) {
  PlaceMarker(320, 330, 0, 0, 0, 0);
  PcHeadlessPushKey('x');  // a waiting key: every run makes one step
  TurnTo(Direction::Up);
  RunMarker();
  RunMarker();
  RunMarker();  // 330 -> 318: two trail steps
  ASSERT_EQ(G.TrailSteps, 2);
  std::vector<std::pair<int, int>> corners;
  for (int leg = 0; leg < 30; ++leg) {
    corners.emplace_back(G.PlayerX, G.PlayerY);
    TurnTo(leg % 2 == 0 ? Direction::Right : Direction::Up);
    RunMarker();
  }
  ASSERT_EQ(G.TrailCount, 31);
  EXPECT_EQ(G.TrailX[1], 320);
  EXPECT_EQ(G.TrailY[1], 324);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(G.TrailX[i + 2], corners[i].first) << "corner " << i;
    EXPECT_EQ(G.TrailY[i + 2], corners[i].second) << "corner " << i;
  }
  DiscardKeys();
  TurnTo(Direction::Right);  // on to the right frame
  EXPECT_EQ(G.TrailSteps, 0);
  EXPECT_GT(G.PercentCleared, 0);
  EXPECT_EQ(Pixel(G.PlayerX, G.PlayerY), 14);  // marker on the new boundary
}

// ---- Reversal and corner rules ----

struct TurnCase {
  const char* intent;
  int moveDX, moveDY;  // the current step
  int ahead;           // AheadColour: 4 while cutting
  int trailSteps;
  Direction to;
  bool zapped;
  bool corner;  // a trail point stored and GuardNext moved on by 5
};

class TurnTable : public GameTest,
                  public testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTable, ZapsAndCorners) {
  const TurnCase& c = GetParam();
  G.MoveDX = c.moveDX;
  G.MoveDY = c.moveDY;
  G.AheadColour = c.ahead;
  G.TrailSteps = c.trailSteps;
  G.TrailCount = 1;
  G.PlayerX = 200;
  G.PlayerY = 150;
  G.GuardNext = 12;
  AimMarker(c.to);
  EXPECT_EQ(G.Zapped, c.zapped ? 1 : 0) << c.intent;
  EXPECT_EQ(G.TrailCount, c.corner ? 2 : 1) << c.intent;
  EXPECT_EQ(G.GuardNext, c.corner ? 17 : 12) << c.intent;
  if (c.corner) {
    EXPECT_EQ(G.TrailX[2], 200);
    EXPECT_EQ(G.TrailY[2], 150);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TurnTable,
    testing::Values(
        TurnCase{"first key while cutting: up", 0, 0, 4, 5, Direction::Up,
                 false, false},
        TurnCase{"first key while cutting: down", 0, 0, 4, 5, Direction::Down,
                 false, false},
        TurnCase{"first key while cutting: right", 0, 0, 4, 5, Direction::Right,
                 false, false},
        TurnCase{"first key while cutting: left", 0, 0, 4, 5, Direction::Left,
                 false, false},
        TurnCase{"reverse right to left", 4, 0, 4, 5, Direction::Left, true,
                 false},
        TurnCase{"reverse left to right", -4, 0, 4, 5, Direction::Right, true,
                 false},
        TurnCase{"reverse up to down", 0, -3, 4, 5, Direction::Down, true,
                 false},
        TurnCase{"reverse down to up", 0, 3, 4, 5, Direction::Up, true, false},
        TurnCase{"corner right to up", 4, 0, 4, 2, Direction::Up, false, true},
        TurnCase{"corner up to left", 0, -3, 4, 9, Direction::Left, false,
                 true},
        TurnCase{"corner down to right", 0, 3, 4, 9, Direction::Right, false,
                 true},
        TurnCase{"corner left to down", -4, 0, 4, 9, Direction::Down, false,
                 true},
        TurnCase{"turn after one red step stores no corner", 4, 0, 4, 1,
                 Direction::Up, false, false},
        TurnCase{"same direction again records nothing", 4, 0, 4, 9,
                 Direction::Right, false, false},
        TurnCase{"reversal on claimed ground is free", 4, 0, 1, 9,
                 Direction::Left, false, false},
        TurnCase{"turn on claimed ground is free", 4, 0, 0, 9, Direction::Up,
                 false, false}),
    NameByIntent());

}  // namespace
