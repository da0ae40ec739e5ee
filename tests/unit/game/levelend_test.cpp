// Level completion: the screen-to-screen schedule with its awards, speed-ups
// and shrinking field, the celebration screen, the wipe and smiley frame,
// the demo's short path, the 60 % rule and the game's end after level 40.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "assets/images.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "hazards/hazards.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "playfield/playfield.h"
#include "support/case_name.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using namespace flowtest;

namespace {

struct Field {
  int left, top, right, bottom;
};
constexpr Field kStandard{40, 33, 604, 321};
constexpr Field kShrunk1{48, 39, 596, 315};
constexpr Field kShrunk2{56, 45, 588, 309};
constexpr Field kShrunk3{64, 51, 580, 303};

class CompleteLevelTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    G.PlayerName = "qv";
    G.GameSpeed = 4;
    G.MeanieSpeed = 6;
  }
  static void SetField(const Field& f) {
    G.FieldLeft = f.left;
    G.FieldTop = f.top;
    G.FieldRight = f.right;
    G.FieldBottom = f.bottom;
  }
  // The prompt waits for a key; this one comes 3 s after the start, well
  // into the prompt. With `shot`, the celebration screen is kept just before.
  static void AnswerThePrompt(const std::string& shot = "") {
    std::string script = "wait 3000\n";
    if (!shot.empty()) script += "pixels " + shot + "\n";
    LoadScript(script + "key Enter\n" + kKeepAlive);
  }
};

// ---- The schedule ----

struct Transition {
  const char* intent;
  int level, bonusRound, gameSpeed, meanieSets, minefield;
  double percent;
  Field field;
  double score, baseScore;
  // after
  int levelAfter, bonusAfter, gameSpeedAfter;
  Field fieldAfter;
  double scoreAfter;
  int livesGained;
};
class TransitionTable : public CompleteLevelTest,
                        public testing::WithParamInterface<Transition> {};

TEST_P(TransitionTable, NextScreenAwardsAndChanges) {
  const Transition& t = GetParam();
  G.Level = t.level;
  G.BonusRound = t.bonusRound;
  G.GameSpeed = t.gameSpeed;
  G.MeanieSets = t.meanieSets;
  G.MinefieldOn = t.minefield;
  G.MinefieldChosen = 0;
  G.PercentCleared = t.percent;
  SetField(t.field);
  G.Score = t.score;
  G.LevelBaseScore = t.baseScore;
  G.HighScore = 6000;
  G.HighScoreLevel = 1;
  G.Lives = 2;
  G.LivesText = "2";
  G.History1Count = 7;
  G.ChaserX = 300;
  G.ChaserY = 200;
  PcHeadlessPushKey('x');  // typed before the prompt: discarded
  AnswerThePrompt();

  ASSERT_EQ(RunUntilIdle([] { CompleteLevel(); }), -1) << t.intent;

  EXPECT_EQ(G.Level, t.levelAfter);
  EXPECT_EQ(G.LevelText, std::to_string(t.levelAfter));
  EXPECT_EQ(G.BonusRound, t.bonusAfter);
  EXPECT_EQ(G.GameSpeed, t.gameSpeedAfter);
  EXPECT_EQ(G.FieldLeft, t.fieldAfter.left);
  EXPECT_EQ(G.FieldTop, t.fieldAfter.top);
  EXPECT_EQ(G.FieldRight, t.fieldAfter.right);
  EXPECT_EQ(G.FieldBottom, t.fieldAfter.bottom);
  EXPECT_EQ(G.Score, t.scoreAfter);
  EXPECT_EQ(G.ScoreText, std::to_string(static_cast<int>(t.scoreAfter)));
  EXPECT_EQ(G.Lives, 2 + t.livesGained);
  EXPECT_EQ(G.LivesText, std::to_string(2 + t.livesGained));
  EXPECT_EQ(G.MinefieldOn, 0) << "the choice applies to the next screen";
  // Per-screen state of the new screen.
  EXPECT_EQ(G.PercentCleared, 0);
  EXPECT_EQ(G.LevelBaseScore, t.scoreAfter);
  EXPECT_EQ(G.History1Count, 0);
  EXPECT_EQ(G.ChaserX, 20);
  EXPECT_EQ(G.ChaserY, 15);
  EXPECT_EQ(G.PlayerX, 320);
  if (t.scoreAfter > 6000) {
    EXPECT_EQ(G.HighScore, t.scoreAfter);
    EXPECT_EQ(G.HighScoreLevel, t.levelAfter);
  } else {
    EXPECT_EQ(G.HighScore, 6000);
    EXPECT_EQ(G.HighScoreLevel, 1);
  }
  // The next screen is painted on the new bounds.
  const Screen s = CopyScreen();
  const Field& f = t.fieldAfter;
  EXPECT_EQ(At(s, f.left, f.top + 20), 4);
  EXPECT_EQ(At(s, f.left - 1, f.top + 20), 1);
  EXPECT_EQ(At(s, f.right, f.bottom - 20), 4);
  EXPECT_EQ(At(s, f.right + 1, f.bottom - 20), 1);
  if (t.bonusAfter) {
    EXPECT_EQ(G.LevelClock, 1000) << "bonus bars set up";
    EXPECT_EQ(At(s, 30, 8), 14) << "bonus gauge frame";
  } else {
    EXPECT_EQ(G.SegAX[1], 380) << "meanies back at their start";
    EXPECT_EQ(G.LevelClock, 0);
  }
  // The key that ended the prompt is left for the main loop.
  ASSERT_TRUE(PcKeyPressed());
  EXPECT_EQ(PcReadKey(), 13);
  EXPECT_FALSE(PcKeyPressed());
}

INSTANTIATE_TEST_SUITE_P(
    CompleteLevel, TransitionTable,
    testing::Values(
        Transition{"level 3 -> bonus round at 3", 3, 0, 4, 1, 0, 65, kStandard,
                   5000, 4000, 3, 1, 4, kStandard, 6000, 1},
        Transition{"bonus round at 3 ended at 42 % -> level 4", 3, 1, 4, 1, 0,
                   42, kStandard, 9999, 6000, 4, 0, 4, kStandard, 8100, 0},
        Transition{"level 4 -> level 5", 4, 0, 4, 1, 0, 61, kStandard, 7000,
                   6500, 5, 0, 4, kStandard, 8000, 1},
        Transition{"two meanie sets: 3000", 5, 0, 4, 2, 0, 61, kStandard, 7000,
                   6500, 6, 0, 4, kStandard, 10000, 1},
        Transition{"no meanie set: no bonus, equal high score kept", 5, 0, 4, 0,
                   0, 61, kStandard, 6000, 5000, 6, 0, 4, kStandard, 6000, 1},
        Transition{"level 9: no speed-up yet", 9, 0, 4, 1, 0, 61, kStandard,
                   7000, 6500, 9, 1, 4, kStandard, 8000, 1},
        Transition{"level 12: faster, smaller field", 12, 0, 4, 1, 0, 61,
                   kStandard, 7000, 6500, 12, 1, 3, kShrunk1, 8000, 1},
        Transition{"its bonus round -> level 13, faster again", 12, 1, 3, 1, 0,
                   10, kShrunk1, 9000, 8000, 13, 0, 2, kShrunk1, 8500, 0},
        Transition{"level 15: smaller again, speed stays 2", 15, 0, 2, 1, 0, 61,
                   kShrunk1, 7000, 6500, 15, 1, 2, kShrunk2, 8000, 1},
        Transition{"level 18: the last shrink", 18, 0, 2, 1, 0, 61, kShrunk2,
                   7000, 6500, 18, 1, 2, kShrunk3, 8000, 1},
        Transition{"level 21: the field stays", 21, 0, 2, 1, 0, 61, kShrunk3,
                   7000, 6500, 21, 1, 2, kShrunk3, 8000, 1},
        Transition{"level 30 with mines: 1000 + 9000", 30, 0, 2, 1, 1, 61,
                   kShrunk3, 7000, 6500, 30, 1, 2, kShrunk3, 17000, 1},
        Transition{"bonus round with mines: 2100 + 900", 3, 1, 4, 1, 1, 42,
                   kStandard, 9999, 6000, 4, 0, 4, kStandard, 9000, 0},
        Transition{"level 39 -> bonus round, then level 40", 39, 1, 2, 1, 0, 61,
                   kShrunk3, 7000, 6500, 40, 0, 2, kShrunk3, 9550, 0}),
    NameByIntent());

// ---- The celebration screen ----

// Yellow pixels of the left side text: x 100..165 between the smiley rows.
std::vector<int> LeftYellowRows(const Screen& s) {
  std::vector<int> rows;
  for (int y = 40; y <= 310; ++y)
    if (Count(s, 100, y, 165, y, 14) > 0) rows.push_back(y);
  return rows;
}

struct Celebration {
  const char* intent;
  int level, bonusRound;
  bool levelText;  // "You have completed level" in green
  bool bonusNext;  // "BONUS ROUND" in light green
  bool sideTexts;  // the bonus down the sides
};
class CelebrationTable : public CompleteLevelTest,
                         public testing::WithParamInterface<Celebration> {};

TEST_P(CelebrationTable, TextsInTheirColours) {
  const Celebration& c = GetParam();
  G.Level = c.level;
  G.BonusRound = c.bonusRound;
  G.PercentCleared = 42;
  ScratchDir dir;  // the script writes into the current directory
  const std::string shot = "celebration.pgm";
  AnswerThePrompt(shot);
  ASSERT_EQ(RunUntilIdle([] { CompleteLevel(); }), -1);
  const Screen s = ReadPgm(shot);
  ASSERT_FALSE(s.empty());

  EXPECT_GT(Count(s, 0, 0, 639, 349, 13), 0) << "the prompt, light magenta";
  EXPECT_EQ(Count(s, 0, 0, 639, 349, 2) > 0, c.levelText);
  EXPECT_EQ(Count(s, 0, 0, 639, 349, 10) > 0, c.bonusNext);
  EXPECT_EQ(!LeftYellowRows(s).empty(), c.sideTexts);
  if (c.sideTexts) {
    EXPECT_GT(Count(s, 500, 40, 565, 170, 14), 0) << "right side too";
  }
  // The cheer and the name, yellow, above the middle of the panel.
  EXPECT_GT(Count(s, 200, 80, 440, 150, 14), 0);
  // The wipe has covered the whole screen: nothing of the old field shows.
  EXPECT_EQ(Count(s, 0, 0, 639, 349, 4), Count(s, 115, 76, 550, 254, 4))
      << "red only on the panel";
}

INSTANTIATE_TEST_SUITE_P(
    CompleteLevel, CelebrationTable,
    testing::Values(
        Celebration{"level 3: bonus round next", 3, 0, true, true, true},
        Celebration{"its bonus round: level 4 next", 3, 1, false, false, false},
        Celebration{"level 4: level 5 next", 4, 0, true, false, true}),
    NameByIntent());

TEST_F(CompleteLevelTest, SideTextLengthFollowsTheBonus) {
  // "0 BONUS" (no meanie set), "1000 BONUS", "10000 BONUS" (level 30 with
  // mines): the vertical texts grow by a digit each time.
  struct Row {
    int level, sets, mines;
  };
  std::vector<int> extent;
  for (const Row& r : {Row{4, 0, 0}, Row{4, 1, 0}, Row{30, 1, 1}}) {
    SetUp();
    G.Level = r.level;
    G.MeanieSets = r.sets;
    G.MinefieldOn = r.mines;
    ScratchDir dir;  // the script writes into the current directory
    const std::string shot = "sides.pgm";
    AnswerThePrompt(shot);
    ASSERT_EQ(RunUntilIdle([] { CompleteLevel(); }), -1);
    const std::vector<int> rows = LeftYellowRows(ReadPgm(shot));
    ASSERT_FALSE(rows.empty());
    extent.push_back(rows.back() - rows.front());
  }
  EXPECT_LT(extent[0], extent[1]);
  EXPECT_LT(extent[1], extent[2]);
}

TEST_F(CompleteLevelTest, SoundOffSkipsTheTonesButTheWipeKeepsItsPauses) {
  G.Level = 4;
  G.SoundOff = 1;
  AnswerThePrompt();
  ASSERT_EQ(RunUntilIdle([] { CompleteLevel(); }), -1);
  EXPECT_TRUE(Tones().empty());

  SetUp();
  G.Level = 4;
  AnswerThePrompt();
  ASSERT_EQ(RunUntilIdle([] { CompleteLevel(); }), -1);
  std::vector<int> expected;
  for (int i = 1; i <= 35; ++i) expected.push_back(4 * i);  // the wipe
  for (int i = 0; i < 3; ++i) {
    expected.push_back(100);  // the cheer
    expected.push_back(300);
  }
  EXPECT_EQ(Tones(), expected);
}

// ---- Wipe and smiley frame ----

TEST_F(CompleteLevelTest, WipeFillsTheScreenBottomUpInThePattern) {
  SetFillStyle(kSolidFill, 4);
  Bar(0, 0, 639, 349);
  ScratchDir dir;  // the script writes into the current directory
  const std::string shot = "wipe.pgm";
  LoadScript("wait 350\npixels " + shot + "\n" + kKeepAlive);
  const uint64_t start = PcMicros();
  WipeScreen();
  EXPECT_EQ((PcMicros() - start) / 1000, 35u * 20);

  const Screen s = CopyScreen();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool bit = (BackgroundPattern[y % 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(At(s, x, y), bit ? 1 : 0) << x << "," << y;
    }
  // Half way the top is still red, the bottom already patterned.
  const Screen half = ReadPgm(shot);
  ASSERT_FALSE(half.empty());
  EXPECT_EQ(Count(half, 0, 0, 639, 100, 4), 640 * 101);
  EXPECT_EQ(Count(half, 0, 250, 639, 349, 4), 0);

  // The viewport is the whole screen again.
  PutPixel(0, 0, 13);
  EXPECT_EQ(Pixel(0, 0), 13);
}

TEST_F(CompleteLevelTest, SmileyFrameIsFiftyFacesOredOn) {
  int faceYellow = 0;
  for (int i = 0; i < 23 * 23; ++i) faceYellow += SmileyImage[4 + i] == 14;
  ASSERT_GT(faceYellow, 0);
  DrawSmileyFrame();  // on black
  EXPECT_EQ(Count(CopyScreen(), 0, 0, 639, 349, 14), 50 * faceYellow);
  for (const auto& corner : {std::pair{10, 10}, std::pair{610, 10},
                             std::pair{610, 320}, std::pair{10, 320}})
    EXPECT_EQ(Pixel(corner.first + 11, corner.second + 3), 14);

  // Over blue the yellow turns white; black leaves the ground.
  SetFillStyle(kSolidFill, 1);
  Bar(0, 0, 639, 349);
  DrawSmileyFrame();
  const Screen s = CopyScreen();
  EXPECT_EQ(Count(s, 0, 0, 639, 349, 15), 50 * faceYellow);
  EXPECT_EQ(Count(s, 0, 0, 639, 349, 14), 0);
}

// ---- The demo ----

TEST_F(CompleteLevelTest, DemoGoesStraightToTheNextScreen) {
  struct Row {
    double score, highScore;
    double highAfter;
    int highLevelAfter;
  };
  for (const Row& r : {Row{4000, 3000, 4000, 7}, Row{3000, 3000, 3000, 1}}) {
    SetUp();
    G.DemoMode = 1;
    G.Level = 7;
    G.Score = r.score;
    G.HighScore = r.highScore;
    G.HighScoreLevel = 1;
    G.Lives = 4;
    // No key is needed: nothing waits.
    ASSERT_EQ(RunUntilIdle([] { CompleteLevel(); }), -1);
    EXPECT_EQ(G.Level, 7);
    EXPECT_EQ(G.Score, r.score) << "no bonus";
    EXPECT_EQ(G.Lives, 4);
    EXPECT_EQ(G.HighScore, r.highAfter);
    EXPECT_EQ(G.HighScoreLevel, r.highLevelAfter);
    EXPECT_EQ(G.LevelBaseScore, r.score);
    EXPECT_TRUE(Tones().empty()) << "no celebration";
    EXPECT_EQ(Pixel(40, 100), 4) << "fresh field";
    EXPECT_EQ(G.PlayerX, 320);
  }
}

// ---- More than 60 % ends a level, at the marker's next step ----

struct EndRule {
  const char* intent;
  int bonusRound;
  double percent;
  int levelClock;
  bool ends;
};
class EndRuleTable : public CompleteLevelTest,
                     public testing::WithParamInterface<EndRule> {};

TEST_P(EndRuleTable, CheckedAtTheMarkersStep) {
  const EndRule& r = GetParam();
  G.Level = 3;
  G.GameSpeed = 3;
  G.BonusRound = r.bonusRound;
  SetUpPlayfield(G.FieldLeft, G.FieldTop, G.FieldRight, G.FieldBottom);
  ResetMeanies();
  if (r.bonusRound) SetupBonusBars();
  G.LevelClock = r.levelClock;
  ResetMarker();
  G.PercentCleared = r.percent;
  // A run that stops at once: the head already stands on its stop.
  G.MoveDX = 4;
  G.StopX = G.PlayerX;
  AnswerThePrompt();
  ASSERT_EQ(RunUntilIdle([] { RunMarker(); }), -1);
  EXPECT_EQ(G.Level != 3 || G.BonusRound != r.bonusRound, r.ends) << r.intent;
}

INSTANTIATE_TEST_SUITE_P(
    CompleteLevel, EndRuleTable,
    testing::Values(EndRule{"exactly 60 %: play on", 0, 60, 0, false},
                    EndRule{"61 %: level won", 0, 61, 0, true},
                    EndRule{"bonus round at 60 %: play on", 1, 60, 500, false},
                    EndRule{"bonus round at 61 %: over", 1, 61, 500, true},
                    EndRule{"bonus countdown runs out", 1, 0, 1, true}),
    NameByIntent());

// ---- The game's end ----

TEST_F(CompleteLevelTest, Level40EndsTheGameThroughTheFarewellScreen) {
  G.Level = 40;
  G.Score = 12345;
  G.HighScore = 0;
  G.Lives = 3;
  // One key for the ending's prompt, one for the farewell screen, and a
  // look at that screen in between.
  ScratchDir dir;  // the script writes into the current directory
  const std::string shot = "farewell.pgm";
  LoadScript("wait 3000\nkey Enter\nwait 1000\npixels " + shot +
             "\nwait 2000\nkey Enter\n");

  EXPECT_EQ(RunUntilIdle([] { CompleteLevel(); }), 0);

  EXPECT_EQ(G.Level, 40);
  EXPECT_EQ(G.Score, 12345) << "no bonus";
  EXPECT_EQ(G.HighScore, 0) << "the score is not entered";
  EXPECT_EQ(G.Lives, 3);
  std::vector<int> expected;
  for (int i = 1; i <= 35; ++i) expected.push_back(4 * i);  // the wipe
  for (int hz = 100; hz < 700; hz += 60) expected.push_back(hz);
  EXPECT_EQ(Tones(), expected);
  // The farewell screen: red panel, black strip along the bottom.
  const Screen s = ReadPgm(shot);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(At(s, 110, 145), 4);
  EXPECT_GT(Count(s, 0, 335, 639, 349, 0), 640 * 15 / 2);
  EXPECT_EQ(PcHeadlessFirstUnrunLine(), 0) << "both keys were used";
}

}  // namespace
