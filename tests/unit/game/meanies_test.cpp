// The meanies: start geometry and its draw order, the colour rules, the
// bounce and length-limit step ranges, the 14-line afterimage fan, and the
// XOR erase that leaves the field as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/state.h"
#include "hazards/hazards.h"
#include "platform/platform.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"
#include "support/video.h"

using flowtest::CopyScreen;
using flowtest::PaintField;
using flowtest::Screen;

namespace {

class MeanieTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    PaintField();
    G.MeanieSpeed = 6;
  }
  // Meanie 1 in mid-field, well inside every limit.
  static void PlaceMidField() {
    G.SegAX[1] = 300, G.SegAY[1] = 150, G.SegBX[1] = 350, G.SegBY[1] = 180;
    G.MeanieVAX[1] = 2, G.MeanieVAY[1] = 2, G.MeanieVBX[1] = 2;
    G.MeanieVBY[1] = 2;
  }
  // What the field shows with exactly the lines of the rings in play
  // XOR-drawn on it; the screen itself is left alone.
  static Screen Rebuild(const Screen& field) {
    const Screen saved = CopyScreen();
    LoadScreen(field);
    SetWriteMode(kXorPut);
    SetLineStyle(0, 0, 2);
    const MeanieHistory* rings[2] = {&G.MeanieHistory1, &G.MeanieHistory2};
    const int counts[2] = {G.History1Count, G.History2Count};
    for (int k = 0; k < G.MeanieSets; ++k) {
      for (int s = 1; s <= counts[k]; ++s) {
        SetColor(rings[k]->Colour[s]);
        Line(rings[k]->AX[s], rings[k]->AY[s], rings[k]->BX[s],
             rings[k]->BY[s]);
      }
    }
    const Screen rebuilt = CopyScreen();
    LoadScreen(saved);
    return rebuilt;
  }
};

TEST_F(MeanieTest, ResetPlacesBothMeaniesAndDrawsEightVelocitiesInOrder) {
  PcRandomize();
  int expected[8];
  for (int& v : expected) v = PcRandom(14) + 1;
  PcRandomize();
  G.LevelClock = 777;
  ResetMeanies();
  EXPECT_EQ(G.SegAX[1], 380);
  EXPECT_EQ(G.SegAY[1], 100);
  EXPECT_EQ(G.SegBX[1], 480);
  EXPECT_EQ(G.SegBY[1], 150);
  EXPECT_EQ(G.SegAX[2], 280);
  EXPECT_EQ(G.SegAY[2], 100);
  EXPECT_EQ(G.SegBX[2], 380);
  EXPECT_EQ(G.SegBY[2], 200);
  const int got[8] = {G.MeanieVAX[1], G.MeanieVBX[1], G.MeanieVAY[1],
                      G.MeanieVBY[1], G.MeanieVAX[2], G.MeanieVBX[2],
                      G.MeanieVAY[2], G.MeanieVBY[2]};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], expected[i]) << i;
  EXPECT_EQ(G.LevelClock, 0);
}

// The step reseeds from the time of day; a step in mid-field draws the
// chaser's aim and then the colour, so the colour draw can be predicted.
TEST_F(MeanieTest, ColourZeroBecomesOneAndFiveBecomesThirteen) {
  std::set<int> seen;
  for (int cc = 0; cc < 100 && seen.size() < 16; ++cc) {
    PcHeadlessSetClock(12, 0, 2, cc);
    PcRandomize();
    PcRandom(4);
    const int drawn = PcRandom(16);
    seen.insert(drawn);
    PlaceMidField();
    G.History1Count = 0;
    StepMeanies();
    const int expected = drawn == 0 ? 1 : drawn == 5 ? 13 : drawn;
    EXPECT_EQ(G.MeanieColour, expected) << "drawn " << drawn;
    EXPECT_EQ(G.MeanieHistory1.Colour[1], expected);
  }
  EXPECT_EQ(seen.size(), 16u);
}

struct BounceCase {
  const char* intent;
  int ax, ay, bx, by;  // meanie 1 before the step
  int16_t* velocity;   // the component re-drawn
  int lo, hi;          // its range afterwards
};

// Over many clock readings every value of the range turns up, and no other.
TEST_F(MeanieTest, BouncesAndLengthLimitsRedrawWithinTheirRanges) {
  const BounceCase cases[] = {
      {"B x at the right edge leaves left 3 to 6", 450, 150, 599, 180,
       &G.MeanieVBX[1], -6, -3},
      {"B x at the left edge leaves right 4 to 9", 200, 150, 45, 180,
       &G.MeanieVBX[1], 4, 9},
      {"A x at the left edge", 45, 150, 200, 180, &G.MeanieVAX[1], 4, 9},
      {"A x at the right edge", 599, 150, 500, 180, &G.MeanieVAX[1], -6, -3},
      {"A y at the bottom edge", 300, 316, 350, 280, &G.MeanieVAY[1], -6, -3},
      {"A y at the top edge", 300, 38, 350, 80, &G.MeanieVAY[1], 4, 9},
      {"B y at the top edge", 300, 80, 350, 38, &G.MeanieVBY[1], 4, 9},
      {"B y at the bottom edge", 300, 280, 350, 316, &G.MeanieVBY[1], -6, -3},
      {"B x more than 200 right of A turns toward A", 200, 150, 401, 180,
       &G.MeanieVBX[1], -6, -3},
      {"B y more than 100 above A turns toward A", 300, 250, 350, 149,
       &G.MeanieVBY[1], 4, 9},
  };
  for (const BounceCase& c : cases) {
    SCOPED_TRACE(c.intent);
    std::set<int> seen;
    for (int cc = 0; cc < 100; ++cc) {
      PaintField();
      PcHeadlessSetClock(12, 0, 3, cc);
      G.SegAX[1] = c.ax, G.SegAY[1] = c.ay, G.SegBX[1] = c.bx;
      G.SegBY[1] = c.by;
      G.MeanieVAX[1] = 1, G.MeanieVAY[1] = 1, G.MeanieVBX[1] = 1;
      G.MeanieVBY[1] = 1;
      G.History1Count = 0;
      StepMeanies();
      seen.insert(*c.velocity);
    }
    EXPECT_EQ(*seen.begin(), c.lo);
    EXPECT_EQ(*seen.rbegin(), c.hi);
    EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo + 1);
  }
}

TEST_F(MeanieTest, LengthLimitNeverSteersEndA) {
  G.SegAX[1] = 200, G.SegAY[1] = 150, G.SegBX[1] = 401, G.SegBY[1] = 260;
  G.MeanieVAX[1] = 7, G.MeanieVAY[1] = -5;
  StepMeanies();
  EXPECT_EQ(G.MeanieVAX[1], 7);
  EXPECT_EQ(G.MeanieVAY[1], -5);
  EXPECT_EQ(G.SegAX[1], 207);
  EXPECT_EQ(G.SegAY[1], 145);
}

// From the 15th step on each meanie shows exactly the 14 lines of its ring;
// erasing them leaves the field as it was.
TEST_F(MeanieTest, AfterimageFanHoldsFourteenLinesAndErasesCleanly) {
  for (int sets = 1; sets <= 2; ++sets) {
    SCOPED_TRACE(sets);
    PaintField();
    const Screen field = CopyScreen();
    G.MeanieSets = static_cast<uint8_t>(sets);
    G.History1Count = 0, G.History2Count = 0;
    ResetMeanies();
    for (int step = 1; step <= 40; ++step) {
      PcDelay(10);  // a new clock reading for every step
      StepMeanies();
      const int expected = std::min(step, 14);
      ASSERT_EQ(G.History1Count, expected) << "step " << step;
      if (sets == 2) {
        ASSERT_EQ(G.History2Count, expected) << "step " << step;
      }
      if (step >= 13 && step <= 16) {
        EXPECT_TRUE(CopyScreen() == Rebuild(field)) << "step " << step;
      }
    }
    EraseHazards();
    EXPECT_TRUE(CopyScreen() == field);
  }
}

// Mended: the test key that stops the meanies (no meanie sets) used to leave
// the second fan's lines on the field for good, since the erase looked at the
// number of meanies instead of the lines on the screen.
TEST_F(MeanieTest, EraseRemovesTheSecondFanAfterTheMeaniesStopped) {
  const Screen field = CopyScreen();
  G.MeanieSets = 2;
  ResetMeanies();
  for (int step = 0; step < 5; ++step) {
    PcDelay(10);
    StepMeanies();
  }
  G.MeanieSets = 0;
  StepMeanies();  // moves nothing
  EXPECT_EQ(G.History2Count, 5);
  EraseHazards();
  EXPECT_TRUE(CopyScreen() == field);
}

}  // namespace
