// The status bar: number formatting, the layout in and out of bonus rounds,
// the lives colour, and the capture's in-place redraws that leave no trace
// of the old value.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/state.h"
#include "flow/flow.h"
#include "flow_support.h"
#include "playfield/playfield.h"
#include "support/game_fixture.h"
#include "widgets/widgets.h"

using flowtest::CopyScreen;
using flowtest::Count;
using flowtest::PaintField;
using flowtest::Screen;

namespace {

class StatusBarTest : public GameTest {
 protected:
  // The pixels a drawing changes on an all-blue screen.
  static std::vector<bool> Mask(const std::function<void()>& draw) {
    SetFillStyle(kSolidFill, 1);
    Bar(0, 0, 639, 349);
    SetWriteMode(kCopyPut);
    draw();
    const Screen s = CopyScreen();
    std::vector<bool> mask(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) mask[i] = s[i] != 1;
    return mask;
  }
};

TEST(FormatWholeTest, RightAlignsRoundsAndCuts) {
  struct Case {
    double value;
    int minWidth, maxChars;
    const char* text;
  } cases[] = {
      {5, 2, 6, " 5"},      {0, 2, 6, " 0"},           {7, 2, 6, " 7"},
      {1230, 2, 6, "1230"}, {1234567, 2, 6, "123456"}, {999999, 2, 6, "999999"},
      {85, 2, 2, "85"},     {2.5, 2, 6, " 3"},         {-2.5, 2, 6, "-3"},
      {-1, 1, 2, "-1"},     {-0.2, 2, 6, " 0"},        {42, 1, 2, "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatWhole(c.value, c.minWidth, c.maxChars), c.text) << c.value;
  }
}

TEST_F(StatusBarTest, OrdinaryLevelShowsEveryLabelAndValue) {
  PaintField();
  G.BonusRound = 0, G.Lives = 6;
  G.PlayerName = "qv", G.HighScoreText = "120", G.ScoreText = " 5";
  G.LivesText = "6", G.LevelText = "3", G.GameSpeedText = "4";
  G.MeanieSpeedText = "9";
  DrawStatusBar();
  const Screen s = CopyScreen();
  struct Area {
    const char* what;
    int x1, y1, x2, y2, colour;
  } areas[] = {
      {"name", 75, 0, 100, 24, 15},
      {"HIGH SCORE :", 240, 0, 360, 24, 15},
      {"high score value", 380, 0, 420, 24, 15},
      {"SCORE :", 480, 0, 550, 24, 15},
      {"score value", 560, 0, 600, 24, 15},
      {"LIVES :", 40, 340, 95, 347, 2},
      {"lives value", 100, 340, 107, 347, 2},
      {"LEVEL :", 120, 340, 175, 347, 2},
      {"level value", 180, 340, 187, 347, 2},
      {"GAME SPEED :", 200, 340, 295, 347, 2},
      {"game speed value", 300, 340, 307, 347, 2},
      {"MEANIE SPEED :", 320, 340, 431, 347, 2},
      {"meanie speed value", 435, 340, 442, 347, 2},
      {"left Esc note", 0, 0, 30, 200, 15},
      {"right Esc note", 610, 0, 639, 200, 15},
      {"% CLEARED", 520, 330, 639, 349, 14},
  };
  for (const Area& a : areas) {
    EXPECT_GT(Count(s, a.x1, a.y1, a.x2, a.y2, a.colour), 0) << a.what;
  }
  // Text shadows are black; the vertical notes have none.
  EXPECT_GT(Count(s, 40, 340, 100, 349, 0), 0);
  EXPECT_EQ(Count(s, 0, 40, 25, 300, 0), 0);
}

TEST_F(StatusBarTest, BonusRoundShowsOnlyThePercentLabel) {
  const std::vector<bool> label = Mask(
      [] { DrawShadowText(520, 330, 2, 14, kTriplexFont, 1, "% CLEARED"); });
  PaintField();
  G.BonusRound = 1;
  DrawStatusBar();
  const Screen s = CopyScreen();
  int stray = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const int i = y * kScreenWidth + x;
      const bool field = x >= 40 && x <= 604 && y >= 33 && y <= 321;
      const int plain = field ? 4 : 1;
      if (!label[i] && s[i] != plain) ++stray;
    }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(Count(s, 520, 330, 639, 349, 14), 0);
}

TEST_F(StatusBarTest, LivesAreYellowAtTwoOrFewer) {
  struct Case {
    int lives;
    int colour, other;
  } cases[] = {{3, 2, 14}, {2, 14, 2}, {0, 14, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lives);
    PaintField();
    G.BonusRound = 0;
    G.Lives = static_cast<int16_t>(c.lives);
    G.LivesText = std::to_string(c.lives);
    DrawStatusBar();
    const Screen s = CopyScreen();
    EXPECT_GT(Count(s, 40, 340, 115, 348, c.colour), 0);
    EXPECT_EQ(Count(s, 40, 340, 115, 348, c.other), 0);
  }
}

// A capture rewrites the score, high score and percentage in their boxes.
// Every pixel the old value had must be blue afterwards unless the new
// value or a neighbouring label covers it.
TEST_F(StatusBarTest, CaptureRedrawsNumbersWithoutTraceOfTheOld) {
  struct Field {
    const char* what;
    int x, y, colour;  // where DrawStatusBar (or the label) puts it
    int newX;          // where the capture writes the new value
    const char* newText;
  } fields[] = {
      {"score", 560, 0, 15, 562, "850"},
      {"high score", 380, 0, 15, 380, "850"},
      {"percent", 490, 330, 14, 490, "85"},
  };
  const std::vector<bool> labels = Mask([] {
    G.BonusRound = 0;
    G.PlayerName = "", G.HighScoreText = "", G.ScoreText = "";
    G.LivesText = "", G.LevelText = "", G.GameSpeedText = "";
    G.MeanieSpeedText = "";
    DrawStatusBar();
  });
  for (const Field& f : fields) {
    SCOPED_TRACE(f.what);
    const char* old = f.colour == 14 ? "88" : "888888";
    const std::vector<bool> oldMask = Mask(
        [&] { DrawShadowText(f.x, f.y, 2, f.colour, kTriplexFont, 1, old); });
    const std::vector<bool> newMask = Mask([&] {
      DrawShadowText(f.newX, f.y, 2, f.colour, kTriplexFont, 1, f.newText);
    });

    PaintField();
    G.BonusRound = 0, G.Lives = 6, G.MeanieSets = 1, G.SoundOff = 1;
    G.HighScore = 0, G.LevelBaseScore = 0;
    G.ScoreText = "888888", G.HighScoreText = "888888";
    G.PlayerName = "", G.LivesText = "", G.LevelText = "";
    G.GameSpeedText = "", G.MeanieSpeedText = "";
    DrawStatusBar();
    DrawShadowText(490, 330, 2, 14, kTriplexFont, 1, "88");
    // Claim the whole field, then a cut that fills only its seed pixel.
    SetFillStyle(kSolidFill, 9);
    Bar(40, 33, 604, 321);
    G.TrailCount = 1, G.TrailX[1] = 320, G.TrailY[1] = 324;
    G.PlayerX = 320, G.PlayerY = 30, G.TrailSteps = 10;
    CaptureArea();
    ASSERT_EQ(G.PercentCleared, 85);

    const Screen s = CopyScreen();
    int traces = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (oldMask[i] && !newMask[i] && !labels[i] && s[i] != 1) ++traces;
    }
    EXPECT_EQ(traces, 0);
  }
}

}  // namespace
