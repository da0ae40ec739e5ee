// The bonus round's bars: start geometry on a full and a shrunk field, the
// first step that draws without erasing, the countdown gauge, bounces, the
// white-pixel hit, the demo, and the erase.
#include <gtest/gtest.h>

#include "core/state.h"
#include "hazards/hazards.h"
#include "playfield/playfield.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using flowtest::CopyScreen;
using flowtest::PaintField;
using flowtest::Screen;

namespace {

class BarsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    G.BonusRound = 1;
  }
  // The bonus screen as the level set-up paints it.
  static void PaintBonusScreen(int l = 40, int t = 33, int r = 604,
                               int b = 321) {
    G.FieldLeft = l, G.FieldTop = t, G.FieldRight = r, G.FieldBottom = b;
    SetUpPlayfield(l, t, r, b);
  }
};

TEST_F(BarsTest, StartRelativeToTheFieldBounds) {
  struct Case {
    const char* intent;
    int l, t, r, b;
    int ax[4], y[4];
  } cases[] = {
      {"full field", 40, 33, 604, 321, {64, 508, 88, 556}, {81, 60, 285, 129}},
      {"shrunk after level 12",
       48,
       39,
       596,
       315,
       {72, 500, 96, 548},
       {87, 66, 279, 135}},
  };
  const int vx[4] = {4, -4, 4, -8}, vy[4] = {3, -3, -6, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    G.FieldLeft = c.l, G.FieldTop = c.t, G.FieldRight = c.r;
    G.FieldBottom = c.b;
    G.BarsDrawn = 1, G.LevelClock = 5;
    SetupBonusBars();
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(G.SegAX[i], c.ax[i - 1]) << i;
      EXPECT_EQ(G.SegBX[i], c.ax[i - 1] + 12) << i;
      EXPECT_EQ(G.SegAY[i], c.y[i - 1]) << i;
      EXPECT_EQ(G.BarVX[i], vx[i - 1]) << i;
      EXPECT_EQ(G.BarVY[i], vy[i - 1]) << i;
    }
    EXPECT_EQ(G.BarsDrawn, 0);
    EXPECT_EQ(G.LevelClock, 1000);
  }
}

// The first step draws the four bars (green on red) and erases nothing; the
// gauge reads 999 with its blue paint starting at x = 559.
TEST_F(BarsTest, FirstStepDrawsWithoutErasingAndTheGaugeReads999) {
  PaintBonusScreen();
  SetupBonusBars();
  const Screen before = CopyScreen();
  StepBonusBars();
  EXPECT_EQ(G.LevelClock, 999);
  EXPECT_EQ(G.BarsDrawn, 1);
  EXPECT_EQ(Pixel(558, 8), 2);
  EXPECT_EQ(Pixel(559, 8), 1);
  EXPECT_EQ(Pixel(560, 10), 1);
  const int ax[4] = {68, 504, 92, 548}, y[4] = {84, 57, 279, 132};
  int changed = 0;
  for (int yy = 33; yy <= 321; ++yy)
    for (int x = 40; x <= 604; ++x)
      changed += Pixel(x, yy) != flowtest::At(before, x, yy);
  EXPECT_EQ(changed, 4 * 21 * 3);  // four 21 x 3 bars and nothing else
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(G.SegAX[i + 1], ax[i]);
    EXPECT_EQ(G.SegBX[i + 1], ax[i] + 20);
    EXPECT_EQ(G.SegAY[i + 1], y[i]);
    for (int x = ax[i]; x <= ax[i] + 20; ++x)
      for (int yy = y[i] - 1; yy <= y[i] + 1; ++yy) {
        EXPECT_EQ(Pixel(x, yy), 2) << "bar " << i + 1;
      }
  }
}

// A second step takes the bars off their old places: the screen is the
// fresh field with only the bars' new positions on it.
TEST_F(BarsTest, LaterStepsEraseTheOldBarsAndEraseHazardsRemovesThem) {
  PaintBonusScreen();
  SetupBonusBars();
  StepBonusBars();
  const Screen afterFirst = CopyScreen();
  StepBonusBars();
  int changed = 0;
  for (int y = 33; y <= 321; ++y)
    for (int x = 40; x <= 604; ++x)
      changed += Pixel(x, y) != flowtest::At(afterFirst, x, y);
  EXPECT_GT(changed, 0);
  EraseHazards();
  EXPECT_EQ(G.BarsDrawn, 0);
  for (int y = 33; y <= 321; ++y)
    for (int x = 40; x <= 604; ++x) ASSERT_EQ(Pixel(x, y), 4) << x << "," << y;
  // Mended: erasing again with no bars on the screen draws nothing.
  const Screen clean = CopyScreen();
  EraseHazards();
  EXPECT_TRUE(CopyScreen() == clean);
}

TEST_F(BarsTest, CountdownStopsAtZero) {
  PaintBonusScreen();
  SetupBonusBars();
  StepBonusBars();
  G.LevelClock = 1;
  StepBonusBars();
  EXPECT_EQ(G.LevelClock, 0);
  for (int x = 60; x <= 560; ++x) ASSERT_EQ(Pixel(x, 8), 1) << x;
  const Screen stopped = CopyScreen();
  const int ax = G.SegAX[1];
  StepBonusBars();
  EXPECT_EQ(G.LevelClock, 0);
  EXPECT_EQ(G.SegAX[1], ax);
  EXPECT_TRUE(CopyScreen() == stopped);
}

TEST_F(BarsTest, BouncesAreSeparateTestsOnThePositionBeforeTheMove) {
  struct Case {
    const char* intent;
    int l, r;  // field x bounds
    int ax, vx, axAfter;
  } cases[] = {
      {"left end at L + 20 turns right", 40, 604, 60, -4, 64},
      {"bar 4 may dive 7 deeper before it turns", 40, 604, 61, -8, 53},
      {"right end at R - 20 turns left", 40, 604, 564, 4, 560},
      {"both at once: flipped twice, no change", 40, 100, 60, -4, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintBonusScreen(c.l, 33, c.r, 321);
    SetupBonusBars();
    G.SegAX[1] = static_cast<int16_t>(c.ax);
    G.SegBX[1] = static_cast<int16_t>(c.ax + 20);
    G.SegAY[1] = 150, G.BarVX[1] = static_cast<int16_t>(c.vx), G.BarVY[1] = 3;
    StepBonusBars();
    EXPECT_EQ(G.SegAX[1], c.axAfter);
    EXPECT_EQ(G.SegAY[1], 153);
  }
}

// White under the bar's next lower edge hits; HitX, HitY report the left
// end after the move. The demo's bars never hit.
TEST_F(BarsTest, WhiteAheadHitsExceptInTheDemo) {
  for (uint8_t demo : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(demo));
    PaintBonusScreen();
    SetupBonusBars();
    G.DemoMode = demo, G.Zapped = 0, G.HitX = 0, G.HitY = 0;
    G.ZappedByMine = 1;
    // Bar 1 moves to (68, 84); it then probes y = 84 + 3 + 1 = 88 at
    // x = 68 + 5, 88 + 5 and the middle 78.
    PutPixel(78, 88, 15);
    StepBonusBars();
    EXPECT_EQ(G.Zapped, demo ? 0 : 1);
    if (!demo) {
      EXPECT_EQ(G.HitX, 68);
      EXPECT_EQ(G.HitY, 84);
      EXPECT_EQ(G.ZappedByMine, 0);
    }
  }
}

TEST_F(BarsTest, OnlyWhiteCountsAsAHit) {
  for (int colour : {11, 14, 1, 0}) {
    SCOPED_TRACE(colour);
    PaintBonusScreen();
    SetupBonusBars();
    G.Zapped = 0;
    PutPixel(73, 88, colour);
    PutPixel(93, 88, colour);
    PutPixel(78, 88, colour);
    StepBonusBars();
    EXPECT_EQ(G.Zapped, 0);
  }
}

}  // namespace
