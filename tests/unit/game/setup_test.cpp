// A fresh playfield: the blue screen and red field (full and shrunk), the
// bonus gauge, the fade-in, and the mines with their count per level and the
// four test points that keep them apart.
#include <gtest/gtest.h>

#include <vector>

#include "assets/images.h"
#include "core/state.h"
#include "display/fader.h"
#include "playfield/playfield.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using flowtest::CopyScreen;
using flowtest::Count;
using flowtest::Screen;

namespace {

class SetupTest : public GameTest {};

TEST_F(SetupTest, PaintsBlueScreenRedFieldAndTheGaugeOnlyInABonusRound) {
  for (uint8_t bonus : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(bonus));
    G.BonusRound = bonus;
    SetUpPlayfield(40, 33, 604, 321);
    const Screen s = CopyScreen();
    EXPECT_EQ(Count(s, 40, 33, 604, 321, 4), 565 * 289);  // the whole field
    EXPECT_EQ(Count(s, 0, 15, 639, 32, 1), 640 * 18);
    EXPECT_EQ(Count(s, 0, 322, 639, 349, 1), 640 * 28);
    EXPECT_EQ(Count(s, 0, 33, 39, 321, 1), 40 * 289);
    EXPECT_EQ(Count(s, 605, 33, 639, 321, 1), 35 * 289);
    if (!bonus) {
      EXPECT_EQ(Count(s, 0, 0, 639, 14, 1), 640 * 15);
      continue;
    }
    struct Probe {
      int x, y, colour;
    } probes[] = {
        {30, 3, 14},   {610, 14, 14}, {320, 3, 14}, {30, 9, 14},  {610, 9, 14},
        {320, 14, 14}, {31, 4, 1},    {60, 7, 4},   {139, 10, 4}, {140, 8, 2},
        {560, 10, 2},  {561, 8, 1},   {59, 8, 1},   {320, 2, 1},  {320, 15, 1},
    };
    for (const Probe& p : probes) {
      EXPECT_EQ(flowtest::At(s, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
    EXPECT_GT(Count(s, 35, 5, 59, 14, 14), 0);    // "0 %"
    EXPECT_GT(Count(s, 565, 5, 609, 14, 14), 0);  // "100 %"
    EXPECT_GT(Count(s, 35, 5, 59, 14, 0), 0);     // and their shadows
  }
}

TEST_F(SetupTest, ShrunkFieldAndFadeIn) {
  PaletteBlackout();
  SetUpPlayfield(64, 51, 580, 303);
  const Screen s = CopyScreen();
  EXPECT_EQ(Count(s, 64, 51, 580, 303, 4), 517 * 253);
  EXPECT_EQ(Count(s, 0, 0, 639, 349, 4), 517 * 253);
  // The colours are back: red shows red again.
  uint8_t rgb[kScreenWidth * kScreenHeight * 3];
  PcRenderShown(rgb);
  const uint8_t* p = rgb + (100 * kScreenWidth + 100) * 3;
  EXPECT_GT(p[0], 150);
  EXPECT_EQ(p[1], 0);
}

// Replays the placement on a fresh field in the order the mines were laid:
// each mine's four test points must have been red when it was placed, and
// the replay must end on exactly the screen the set-up left.
TEST_F(SetupTest, MinesPerLevelKeepTheirTestPointsOnRed) {
  struct Case {
    int level;
    uint8_t minefield;
    int count;
  } cases[] = {{1, 1, 3},   {12, 1, 36}, {13, 1, 36},
               {40, 1, 36}, {0, 1, 0},   {5, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    G.Level = static_cast<uint8_t>(c.level);
    G.MinefieldOn = c.minefield;
    G.MineCount = 7;  // kept when the minefield is off
    G.BonusRound = 0;
    SetUpPlayfield(40, 33, 604, 321);
    EXPECT_EQ(G.MineCount, c.count);
    const Screen placed = CopyScreen();
    if (!c.minefield) {
      EXPECT_EQ(Count(placed, 40, 33, 604, 321, 4), 565 * 289);
      continue;
    }
    for (int i = c.count + 1; i <= kMineCapacity; ++i) {
      EXPECT_EQ(G.MineX[i], 0);
      EXPECT_EQ(G.MineY[i], 0);
    }
    flowtest::PaintField();
    for (int i = 1; i <= c.count; ++i) {
      const int x = G.MineX[i], y = G.MineY[i];
      ASSERT_GE(x, 40);
      ASSERT_LE(x, 583);
      ASSERT_GE(y, 33);
      ASSERT_LE(y, 300);
      EXPECT_EQ(Pixel(x + 10, y + 1), 4) << "mine " << i;
      EXPECT_EQ(Pixel(x + 1, y + 9), 4) << "mine " << i;
      EXPECT_EQ(Pixel(x + 10, y + 17), 4) << "mine " << i;
      EXPECT_EQ(Pixel(x + 19, y + 9), 4) << "mine " << i;
      PutImage(x, y, MineImage, kPutXor);
      EXPECT_EQ(Pixel(x + 10, y + 1), 14);  // light green on red: yellow
    }
    EXPECT_TRUE(CopyScreen() == placed);
  }
}

}  // namespace
