// The game-over menu: the arrow and its wrap-around, the ways out (with the
// table entry and save), the table view, the speed options and a new game.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "platform/keycodes.h"
#include "platform/platform.h"
#include "support/case_name.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using namespace flowtest;

namespace {

class GameOverTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    G.PlayerName = "qv";
    G.SpeedFactor = 1;
  }
  // Yellow arrow head just left of its tip, for item i.
  static bool ArrowOn(int item) {
    return Pixel(G.ArrowX - 10, G.MenuItemY[item]) == 14;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos;
         at = text.find(what, at + 1))
      ++n;
    return n;
  }
};

// ---- The arrow ----

struct ArrowCase {
  const char* intent;
  std::vector<int> keys;  // > 255: extended, scan code - 256
  int choice;
};
constexpr int kUp = 256 + kScanUp, kDown = 256 + kScanDown;

class ArrowTable : public GameOverTest,
                   public testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowTable, MovesAndWraps) {
  const ArrowCase& c = GetParam();
  for (int k : c.keys) {
    if (k > 255) {
      PcHeadlessPushExtended(static_cast<uint8_t>(k - 256));
    } else {
      PcHeadlessPushKey(static_cast<uint8_t>(k));
    }
  }
  // With the keys used up the menu blocks on the next read.
  EXPECT_EQ(RunUntilIdle([] { GameOverMenu(); }), 0);
  EXPECT_EQ(G.MenuChoice, c.choice) << c.intent;
  for (int item = 1; item <= 4; ++item)
    EXPECT_EQ(ArrowOn(item), item == c.choice) << c.intent << " item " << item;
}

INSTANTIATE_TEST_SUITE_P(
    GameOverMenu, ArrowTable,
    testing::Values(
        ArrowCase{"opens on \"Bring 'em on for more!\"", {}, 2},
        ArrowCase{"Down twice: \"Change speed options!\"", {kDown, kDown}, 4},
        ArrowCase{"Down again wraps to the first", {kDown, kDown, kDown}, 1},
        ArrowCase{"Up from the first wraps to the last",
                  {kDown, kDown, kDown, kUp},
                  4},
        ArrowCase{"Space moves down", {' '}, 3},
        ArrowCase{"a plain H is code 72 too", {'H'}, 1},
        ArrowCase{
            "lower-case h and other keys do nothing", {'h', 'x', 'p'}, 2}),
    NameByIntent());

TEST_F(GameOverTest, OpensWithFallingTonesAndTheGreeting) {
  EXPECT_EQ(RunUntilIdle([] { GameOverMenu(); }), 0);
  const std::vector<int> tones = Tones();
  ASSERT_GE(tones.size(), 4u);
  EXPECT_EQ(std::vector<int>(tones.begin(), tones.begin() + 4),
            (std::vector<int>{280, 220, 160, 100}));
  EXPECT_EQ(G.MenuItemY[1], 153);
  EXPECT_EQ(G.MenuItemY[4], 213);
  EXPECT_EQ(G.ArrowX, 205);
  const Screen s = CopyScreen();
  EXPECT_GT(Count(s, 290, 82, 360, 105, 14), 0) << "HEY qv, yellow";
  EXPECT_GT(Count(s, 210, 140, 400, 215, 2), 0) << "the items, green";
}

// ---- Leaving ----

struct QuitCase {
  const char* intent;
  const char* keys;
};
class QuitTable : public GameOverTest,
                  public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTable, EntersTheBestScoreSavesAndSaysFarewell) {
  ScratchDir dir;
  G.HighScore = 5000;
  G.HighScoreLevel = 7;
  // The farewell screen waits for a key too: the last line.
  LoadScript(std::string(GetParam().keys) + "\nwait 3000\nkey Enter\n");

  EXPECT_EQ(RunUntilIdle([] { GameOverMenu(); }), 0);

  EXPECT_EQ(PcHeadlessFirstUnrunLine(), 0) << "the farewell screen was shown";
  const std::string file = ReadFile(dir.File("traxel.scr"));
  EXPECT_EQ(Occurrences(file, "qv"), 1) << file;
  EXPECT_EQ(G.HsName[1], "qv");
  EXPECT_EQ(G.HsScore[1], 5000);
  EXPECT_EQ(G.HsLevel[1], 7);
}

INSTANTIATE_TEST_SUITE_P(
    GameOverMenu, QuitTable,
    testing::Values(QuitCase{"Esc on any item", "key Down Esc"},
                    QuitCase{"Enter on \"Get me out of here!\"",
                             "key Up Enter"}),
    NameByIntent());

TEST_F(GameOverTest, HighScoresTwiceShowTheEntryOnceAndSaveNothing) {
  ScratchDir dir;
  G.HighScore = 5000;
  G.HighScoreLevel = 7;
  // Each view ends with a key; the menu comes back on item 2 each time.
  LoadScript(
      "key Down Enter\nwait 2000\nkey Space\nwait 2000\n"
      "key Down Enter\nwait 2000\nkey Space\nwait 2000\n");

  EXPECT_EQ(RunUntilIdle([] { GameOverMenu(); }), 0);

  EXPECT_EQ(PcHeadlessFirstUnrunLine(), 0);
  int entries = 0;
  for (int i = 1; i <= 7; ++i) entries += G.HsName[i] == "qv";
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(G.MenuChoice, 2) << "back on \"Bring 'em on for more!\"";
  EXPECT_TRUE(ArrowOn(2));
  const std::string file = ReadFile(dir.File("traxel.scr"));
  EXPECT_EQ(Occurrences(file, "qv"), 0) << "the table is not saved here";
}

// ---- Speed options ----

TEST_F(GameOverTest, SpeedOptionsKeepTheArrowOnTheLastItem) {
  G.GameSpeed = 4;
  G.MeanieSpeed = 6;
  // Down, Down, Enter; then the panel's two answers.
  LoadScript(std::string("key Down Down Enter\nwait 500\ntype 7\n") +
             "key Enter\nwait 500\ntype 9\nkey Enter\n" + kKeepAlive);

  EXPECT_EQ(RunUntilIdle([] { GameOverMenu(); }), 0);

  EXPECT_EQ(G.OptionsFromGame, 1);
  EXPECT_EQ(G.GameSpeed, 7);
  EXPECT_EQ(G.MeanieSpeed, 9);
  EXPECT_EQ(G.MenuChoice, 4);
  EXPECT_TRUE(ArrowOn(4));
  EXPECT_EQ(Pixel(155, 165), 4) << "the panel has given the menu back";
}

// ---- A new game ----

struct NewGameCase {
  const char* intent;
  int bonusRound;
};

class NewGameTable : public GameOverTest,
                     public testing::WithParamInterface<NewGameCase> {};

TEST_P(NewGameTable, ResetsThePerGameStateOnly) {
  const int bonusRound = GetParam().bonusRound;
  // An abandoned game on a shrunk field, sped up, with mines chosen.
  G.BonusRound = bonusRound;
  G.Lives = 0;
  G.LivesText = "0";
  G.Score = 5000;
  G.ScoreText = "5000";
  G.LevelBaseScore = 4000;
  G.PercentCleared = 65;  // Esc while the winning capture filled
  G.Level = 15;
  G.LevelText = "15";
  G.FieldLeft = 56;
  G.FieldTop = 45;
  G.FieldRight = 588;
  G.FieldBottom = 309;
  G.GameSpeed = 2;
  G.ChosenGameSpeed = 5;
  G.MinefieldOn = 0;
  G.MinefieldChosen = 1;
  G.History1Count = 7;
  G.History2Count = 3;
  G.HighScore = 9000;
  G.HighScoreLevel = 12;
  G.MeanieSets = 2;
  G.SoundOff = 1;
  G.ChaserX = 100;
  G.ChaserY = 15;
  G.SegAX[1] = 123;
  G.LevelClock = 777;
  PcHeadlessPushKey(kKeyEnter);  // Enter on item 2

  ASSERT_EQ(RunUntilIdle([] { GameOverMenu(); }), -1);

  EXPECT_EQ(G.Lives, 6);
  EXPECT_EQ(G.LivesText, "6");
  EXPECT_EQ(G.Score, 0);
  EXPECT_EQ(G.ScoreText, " 0");
  EXPECT_EQ(G.LevelBaseScore, 0);
  EXPECT_EQ(G.PercentCleared, 0) << "a new game starts with nothing cleared";
  EXPECT_EQ(G.Level, 1);
  EXPECT_EQ(G.LevelText, "1");
  EXPECT_EQ(G.MinefieldOn, 1);
  EXPECT_EQ(G.MineCount, 3) << "level 1's mines";
  EXPECT_EQ(G.FieldLeft, 40);
  EXPECT_EQ(G.FieldTop, 33);
  EXPECT_EQ(G.FieldRight, 604);
  EXPECT_EQ(G.FieldBottom, 321);
  EXPECT_EQ(G.GameSpeed, 5);
  EXPECT_EQ(G.History1Count, 0);
  EXPECT_EQ(G.History2Count, 0);
  EXPECT_EQ(G.BonusRound, 0) << "always an ordinary level 1";
  // Kept: the best since start-up, the settings, the chaser's place.
  EXPECT_EQ(G.HighScore, 9000);
  EXPECT_EQ(G.HighScoreLevel, 12);
  EXPECT_EQ(G.MeanieSets, 2);
  EXPECT_EQ(G.SoundOff, 1);
  EXPECT_EQ(G.PlayerName, "qv");
  EXPECT_EQ(G.ChaserX, 100);
  EXPECT_EQ(Pixel(100, 15), 14) << "the chaser, XOR on blue";
  if (bonusRound) {
    // The bars had the meanies' coordinates and the countdown the clock.
    EXPECT_EQ(G.SegAX[1], 380);
    EXPECT_EQ(G.LevelClock, 0);
  } else {
    EXPECT_EQ(G.SegAX[1], 123) << "no meanie reset";
    EXPECT_EQ(G.LevelClock, 777);
  }
  // The new screen: the full field, the status bar's top line.
  EXPECT_EQ(Pixel(40, 33), 4);  // no mine can cover this corner pixel
  EXPECT_EQ(Pixel(39, 33), 1);
  EXPECT_GT(Count(CopyScreen(), 240, 0, 330, 20, 15), 0) << "HIGH SCORE :";
}

INSTANTIATE_TEST_SUITE_P(GameOverMenu, NewGameTable,
                         testing::Values(NewGameCase{"left during a level", 0},
                                         NewGameCase{
                                             "left during a bonus round", 1}),
                         NameByIntent());

}  // namespace
