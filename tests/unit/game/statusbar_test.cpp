// The status bar: number formatting, every text at its place in and out of
// bonus rounds, the lives colour, and the capture's in-place redraws that
// leave no trace of the old value and put the new one at its place.
#include "widgets/statusbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/state.h"
#include "flow/flow.h"
#include "playfield/playfield.h"
#include "support/flow_support.h"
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

// Where a text must stand, drawn by the graphics layer alone: the pixels
// its strokes cover when written at (x, y) in that font and size.
struct Placed {
  const char* intent;
  int x, y, font, size, colour;
  const char* text;
};

std::vector<int> InkOf(const Placed& p) {
  SetFillStyle(kSolidFill, 0);
  Bar(0, 0, 639, 349);
  SetTextStyle(p.font, kHorizDir, p.size);
  SetColor(15);
  OutTextXY(p.x, p.y, p.text);
  std::vector<int> ink;
  const Screen s = CopyScreen();
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (s[i] == 15) ink.push_back(i);
  }
  return ink;
}

// Every stroke pixel of each text in its colour on `screen`: a text moved by
// even one pixel leaves some of them another colour.
void ExpectPlaced(const Screen& screen, const std::vector<Placed>& texts) {
  for (const Placed& p : texts) {
    const std::vector<int> ink = InkOf(p);
    ASSERT_FALSE(ink.empty()) << p.intent;
    int wrong = 0;
    for (int i : ink) wrong += screen[i] != p.colour;
    EXPECT_EQ(wrong, 0) << p.intent << " at " << p.x << "," << p.y;
  }
}

TEST_F(StatusBarTest, OrdinaryLevelWritesEveryTextAtItsPlace) {
  PaintField();
  G.BonusRound = 0, G.Lives = 6;
  G.PlayerName = "qv", G.HighScoreText = "120", G.ScoreText = " 5";
  G.LivesText = "6", G.LevelText = "3", G.GameSpeedText = "4";
  G.MeanieSpeedText = "9";
  DrawStatusBar();
  const Screen s = CopyScreen();
  constexpr int T = kTriplexFont, B = kScriptFont;  // B: drawn 8 x 8
  ExpectPlaced(s, {
                      {"name", 75, 0, T, 1, 15, "qv"},
                      {"HIGH SCORE :", 240, 0, T, 1, 15, "HIGH SCORE :"},
                      {"high score value", 380, 0, T, 1, 15, "120"},
                      {"SCORE :", 480, 0, T, 1, 15, "SCORE :"},
                      // 2 pixels left of where a capture rewrites it.
                      {"score value", 560, 0, T, 1, 15, " 5"},
                      {"LIVES :", 40, 340, B, 8, 2, "LIVES :"},
                      {"lives value", 100, 340, B, 8, 2, "6"},
                      {"LEVEL :", 120, 340, B, 8, 2, "LEVEL :"},
                      {"level value", 180, 340, B, 8, 2, "3"},
                      {"GAME SPEED :", 200, 340, B, 8, 2, "GAME SPEED :"},
                      {"game speed value", 300, 340, B, 8, 2, "4"},
                      {"MEANIE SPEED :", 320, 340, B, 8, 2, "MEANIE SPEED :"},
                      {"meanie speed value", 435, 340, B, 8, 2, "9"},
                      {"% CLEARED", 520, 330, T, 1, 14, "% CLEARED"},
                  });
  EXPECT_GT(Count(s, 0, 0, 30, 200, 15), 0) << "left Esc note";
  EXPECT_GT(Count(s, 610, 0, 639, 200, 15), 0) << "right Esc note";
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
    const char* intent;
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
    SCOPED_TRACE(f.intent);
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
    ExpectPlaced(
        s, {{f.intent, f.newX, f.y, kTriplexFont, 1, f.colour, f.newText}});
  }
}

}  // namespace
