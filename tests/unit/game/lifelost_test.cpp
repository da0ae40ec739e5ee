// Losing a life: the lives field, bonus rounds, mines, the title plate near
// the screen edges, the trail sinking back into the field and the demo box.
#include <ostream>
#include <string>

#include "assets/images.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "platform/keycodes.h"
#include "platform/platform.h"
#include "support/case_name.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using namespace flowtest;

namespace {

class LoseLifeTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    PaintField();
    G.LevelText = "1";
  }
  // Puts the marker somewhere, resting, not cutting.
  static void MarkerAt(int x, int y) {
    G.PlayerX = x;
    G.PlayerY = y;
    G.PrevX = x - 4;
    G.PrevY = y;
    G.TrailCount = 0;
    G.TrailSteps = 0;
  }
  static int64_t ElapsedMs(uint64_t since) {
    return static_cast<int64_t>((PcMicros() - since) / 1000);
  }
};

// ---- Lives ----

struct LivesCase {
  const char* intent;
  int bonusRound;
  int livesBefore;
  int livesAfter;
  const char* textAfter;
  int colour;  // colour of the lives texts afterwards; -1: field untouched
  int ms;      // flash 100 + plate 360, plus 600 for the blinking
};
class LivesTable : public LoseLifeTest,
                   public testing::WithParamInterface<LivesCase> {};

TEST_P(LivesTable, LivesFieldAndCount) {
  const LivesCase& c = GetParam();
  G.BonusRound = c.bonusRound;
  G.Lives = c.livesBefore;
  G.LivesText = std::to_string(c.livesBefore);
  MarkerAt(200, 200);
  // Something that is neither blue nor a text colour where the number
  // stands, to see whether the field was cleared.
  SetFillStyle(kSolidFill, 5);
  Bar(97, 338, 115, 348);
  const uint64_t start = PcMicros();

  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);

  EXPECT_EQ(G.Lives, c.livesAfter);
  EXPECT_EQ(G.LivesText, c.textAfter);
  EXPECT_EQ(ElapsedMs(start), c.ms);
  const Screen s = CopyScreen();
  if (c.colour < 0) {
    EXPECT_EQ(Count(s, 97, 338, 115, 348, 5), 19 * 11);
    return;
  }
  EXPECT_EQ(Count(s, 97, 338, 115, 348, 5), 0) << "number field cleared";
  EXPECT_GT(Count(s, 100, 340, 115, 348, c.colour), 0);
  EXPECT_GT(Count(s, 100, 340, 117, 349, 0), 0) << "black shadow";
  // The label is rewritten only while blinking (2 lives or fewer).
  const int label = Count(s, 40, 340, 95, 348, c.colour);
  if (c.colour == 14) {
    EXPECT_GT(label, 0);
  } else {
    EXPECT_EQ(label, 0);
  }
  EXPECT_EQ(Count(s, 40, 338, 117, 349, c.colour == 14 ? 2 : 14), 0);
}

INSTANTIATE_TEST_SUITE_P(
    LoseLife, LivesTable,
    testing::Values(
        LivesCase{"plenty left: green, no blinking", 0, 6, 5, "5", 2, 460},
        LivesCase{"3 -> 2: blinks, ends yellow", 0, 3, 2, "2", 14, 1060},
        LivesCase{"1 -> 0: still playing, yellow", 0, 1, 0, "0", 14, 1060},
        LivesCase{"bonus round: no life lost", 1, 3, 3, "3", -1, 460}),
    NameByIntent());

TEST_F(LoseLifeTest, LastLifeShowsMinusOneThenOpensGameOverMenu) {
  G.Lives = 0;
  G.LivesText = "0";
  MarkerAt(200, 200);
  // The menu waits for a key; with none queued the run stops there.
  EXPECT_EQ(RunUntilIdle([] { LoseLife(); }), 0);
  EXPECT_EQ(G.Lives, -1);
  EXPECT_EQ(G.LivesText, "-1");
  EXPECT_EQ(G.MenuItemY[1], 153) << "the game-over menu has opened";
  EXPECT_EQ(G.PlayerX, 320) << "the marker was reset before";
}

TEST_F(LoseLifeTest, LeavesMarkerResetAndDiscardsKeys) {
  MarkerAt(200, 200);
  G.Zapped = 1;
  G.HitX = 210;
  G.HitY = 190;
  PcHeadlessPushKey('x');
  PcHeadlessPushExtended(kScanUp);
  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);
  EXPECT_FALSE(PcKeyPressed());
  EXPECT_EQ(G.PlayerX, 320);
  EXPECT_EQ(G.Zapped, 0);
  EXPECT_EQ(G.HitX, 0);
  EXPECT_EQ(G.TrailCount, 0);
}

// ---- Mines ----

TEST_F(LoseLifeTest, MineHitShowsNoPlateAndEveryMineInTheBoxExplodes) {
  G.MinefieldOn = 1;
  G.MineCount = 3;
  const int mx[4] = {0, 200, 210, 400}, my[4] = {0, 150, 170, 250};
  for (int k = 1; k <= 3; ++k) {
    G.MineX[k] = mx[k];
    G.MineY[k] = my[k];
    PutImage(mx[k], my[k], MineImage, kPutXor);
  }
  const Screen before = CopyScreen();
  MarkerAt(215, 156);  // mine 1's box centre; mine 2 inside, mine 3 far
  G.ZappedByMine = 1;
  G.HitX = 0;
  const uint64_t start = PcMicros();

  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);

  EXPECT_EQ(G.MineX[1], 0);
  EXPECT_EQ(G.MineY[1], 0);
  EXPECT_EQ(G.MineX[2], 0);
  EXPECT_EQ(G.MineY[2], 0);
  EXPECT_EQ(G.MineX[3], 400) << "outside the box";
  const Screen s = CopyScreen();
  EXPECT_EQ(Count(s, 170, 125, 260, 200, 4), 91 * 76)
      << "both mines and their clouds are gone, the ground is red";
  EXPECT_TRUE(SameBox(s, before, 380, 230, 460, 300)) << "far mine stays";
  EXPECT_EQ(ToneCount(580), 0) << "no falling tone for a mine";
  EXPECT_EQ(ToneCount(130), 2);
  EXPECT_EQ(ToneCount(40), 2);
  EXPECT_EQ(ElapsedMs(start), 100 + 400 + 400);

  // Gone for good: the next hit at the same place sets nothing off.
  const std::size_t mark = PcHeadlessSoundLog().size();
  MarkerAt(215, 156);
  G.ZappedByMine = 1;
  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);
  EXPECT_EQ(ToneCount(130, mark), 0);
}

TEST_F(LoseLifeTest, MeanieHitNearAMineShowsThePlateFirstThenTheMineGoesOff) {
  G.MinefieldOn = 1;
  G.MineCount = 1;
  G.MineX[1] = 200;
  G.MineY[1] = 150;
  PutImage(200, 150, MineImage, kPutXor);
  MarkerAt(215, 156);
  G.ZappedByMine = 0;
  G.HitX = 300;
  G.HitY = 120;
  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);
  ASSERT_GE(FirstTone(580), 0);
  EXPECT_LT(FirstTone(580), FirstTone(130));
  EXPECT_EQ(G.MineX[1], 0);
}

TEST_F(LoseLifeTest, SoundOffKeepsThePausesOfPlateAndExplosion) {
  G.SoundOff = 1;
  G.MinefieldOn = 1;
  G.MineCount = 1;
  G.MineX[1] = 200;
  G.MineY[1] = 150;
  PutImage(200, 150, MineImage, kPutXor);
  MarkerAt(215, 156);
  G.Lives = 6;
  const uint64_t start = PcMicros();
  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);
  EXPECT_TRUE(Tones().empty());
  EXPECT_EQ(ElapsedMs(start), 100 + 400 + 400);
}

TEST_F(LoseLifeTest, AnExplodedMineInTheTopLeftCornerStaysGone) {
  // Exploded mines are kept as (0, 0); a hit in the frame's top-left corner
  // lies within reach of that point.
  G.MinefieldOn = 1;
  G.MineCount = 1;
  G.MineX[1] = 0;
  G.MineY[1] = 0;
  const Screen before = CopyScreen();
  MarkerAt(24, 24);
  G.HitX = 300;
  G.HitY = 120;
  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);
  EXPECT_TRUE(SameBox(CopyScreen(), before, 0, 0, 20, 18));
  EXPECT_EQ(ToneCount(130), 0);
}

// ---- Title plate near the edges ----

struct PlateCase {
  const char* intent;
  int hitX, hitY;
  bool shown;
};

class PlateTable : public LoseLifeTest,
                   public testing::WithParamInterface<PlateCase> {};

TEST_P(PlateTable, ShownWhereItFitsAndTheScreenRestored) {
  const PlateCase& c = GetParam();
  // A busy picture under the plate, so that a wrong restore shows.
  for (int y = 60; y < kScreenHeight; ++y)
    for (int x = 400; x < kScreenWidth; ++x)
      PutPixel(x, y, (x * 7 + y * 3) % 16);
  const Screen before = CopyScreen();
  MarkerAt(100, 100);
  G.HitX = c.hitX;
  G.HitY = c.hitY;
  ScratchDir dir;  // the script writes into the current directory
  const std::string shot = "plate.pgm";
  LoadScript("wait 200\npixels " + shot + "\n" + kKeepAlive);

  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);

  const int x2 = std::min(c.hitX + 75, 639), y2 = std::min(c.hitY + 36, 349);
  const Screen during = ReadPgm(shot);
  ASSERT_FALSE(during.empty());
  if (c.shown) {
    EXPECT_EQ(At(during, c.hitX + 1, c.hitY + 1), 7) << "light bevel";
    EXPECT_EQ(At(during, c.hitX + 30, c.hitY + 5), 1) << "blue face";
  } else {
    EXPECT_TRUE(SameBox(during, before, c.hitX, c.hitY, x2, y2));
  }
  EXPECT_TRUE(SameBox(CopyScreen(), before, c.hitX, c.hitY, x2, y2));
}

INSTANTIATE_TEST_SUITE_P(
    LoseLife, PlateTable,
    testing::Values(PlateCase{"its saved area crosses x 639", 565, 100, true},
                    PlateCase{"it ends at x 639", 575, 100, true},
                    PlateCase{"it would run past the edge", 576, 100, false},
                    PlateCase{"far right", 620, 100, false},
                    PlateCase{"cut at the bottom", 500, 330, true}),
    NameByIntent());

// ---- The trail sinks back into the field ----

struct TrailCase {
  const char* intent;
  int startX, startY;  // trail point 1, on the blue edge
  int headX, headY;    // the marker, in the field
};
class TrailTable : public LoseLifeTest,
                   public testing::WithParamInterface<TrailCase> {};

TEST_P(TrailTable, StartPieceTakenOffAndTheRestRed) {
  const TrailCase& c = GetParam();
  // The trail as a cut leaves it: light cyan XOR-drawn, white on red and
  // light green on the blue edge.
  SetWriteMode(kXorPut);
  SetLineStyle(0, 0, 3);
  SetColor(11);
  Line(c.startX, c.startY, c.headX, c.headY);
  G.PlayerX = c.headX;
  G.PlayerY = c.headY;
  G.TrailCount = 1;
  G.TrailX[1] = c.startX;
  G.TrailY[1] = c.startY;
  G.TrailSteps = 5;
  G.HitX = 500;
  G.HitY = 100;

  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);

  const Screen s = CopyScreen();
  const bool vertical = c.startX == c.headX;
  for (int t = -1; t <= 1; ++t) {
    for (int x = std::min(c.startX, c.headX); x <= std::max(c.startX, c.headX);
         ++x) {
      for (int y = std::min(c.startY, c.headY);
           y <= std::max(c.startY, c.headY); ++y) {
        const int px = vertical ? x + t : x, py = vertical ? y : y + t;
        const bool inField = px >= 40 && px <= 604 && py >= 33 && py <= 321;
        ASSERT_EQ(At(s, px, py), inField ? 4 : 1)
            << c.intent << " at " << px << "," << py;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    LoseLife, TrailTable,
    testing::Values(TrailCase{"up from the bottom edge", 100, 324, 100, 300},
                    TrailCase{"right from the left edge", 36, 201, 80, 201},
                    TrailCase{"left from the right edge", 608, 150, 560, 150},
                    TrailCase{"down from the top edge", 300, 30, 300, 90}),
    NameByIntent());

TEST_F(LoseLifeTest, OffTheTrailTheMarkerIsPaintedOverInTheGroundColour) {
  // Caught on claimed ground: the 9 x 9 square around the marker takes the
  // colour found 5 pixels right of and below it.
  SetFillStyle(kSolidFill, 9);
  Bar(150, 120, 260, 190);
  SetWriteMode(kXorPut);
  SetLineStyle(0, 0, 3);
  SetColor(15);
  Line(196, 150, 200, 150);
  MarkerAt(200, 150);
  G.HitX = 400;
  G.HitY = 200;
  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);
  EXPECT_EQ(Count(CopyScreen(), 150, 120, 260, 190, 9), 111 * 71);
}

// ---- The demo's box ----

class DemoBoxTable : public LoseLifeTest,
                     public testing::WithParamInterface<PlateCase> {};

TEST_P(DemoBoxTable, StaysOnTheScreenAndIsTakenOffAgain) {
  const PlateCase& c = GetParam();
  G.DemoMode = 1;
  MarkerAt(320, 200);
  G.HitX = c.hitX;
  G.HitY = c.hitY;
  const Screen before = CopyScreen();
  ScratchDir dir;  // the script writes into the current directory
  const std::string shot = "demobox.pgm";
  // The box waits for a key: the script's snapshot is taken then.
  LoadScript("wait 5000\npixels " + shot + "\nkey Space\n" + kKeepAlive);

  ASSERT_EQ(RunUntilIdle([] { LoseLife(); }), -1);

  EXPECT_EQ(G.LastKey, ' ');
  const Screen during = ReadPgm(shot);
  ASSERT_FALSE(during.empty());
  // Where the box stands: shifted inside the screen by at least its border.
  const int left = std::clamp(c.hitX - 180, 5, 414);
  const int top = std::clamp(c.hitY - 80, 5, 294);
  EXPECT_EQ(At(during, left + 215, top + 45), 1) << "blue face";
  EXPECT_EQ(At(during, left - 3, top + 25), 7) << "left bevel";
  EXPECT_EQ(At(during, left + 223, top + 25), 8) << "right bevel";
  EXPECT_GT(Count(during, left + 10, top + 10, left + 210, top + 18, 14), 0)
      << "first line in yellow";
  // Closed again: the screen is as before except around the marker.
  const Screen after = CopyScreen();
  EXPECT_TRUE(SameBox(after, before, left - 5, top - 5, left + 225, top + 55));
  EXPECT_EQ(G.DemoMode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    LoseLife, DemoBoxTable,
    testing::Values(PlateCase{"mid screen", 320, 200, true},
                    PlateCase{"at the left edge", 30, 200, true},
                    PlateCase{"at the right edge", 630, 200, true},
                    PlateCase{"near the top", 320, 60, true},
                    PlateCase{"top left corner", 30, 60, true}),
    NameByIntent());

}  // namespace
