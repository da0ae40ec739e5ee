// The demo: its arrows and pointer buffer, the keys that answer its boxes,
// and the state it leaves behind.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/state.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

namespace {

using flowtest::At;
using flowtest::Count;
using flowtest::Screen;

class DemoTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    TimerUseClock(nullptr);
    TimerCalibrate();
  }
  void TearDown() override {
    TimerUseClock(nullptr);
    PcSetStateWriter(nullptr);
  }

  // The value of one field in a state snapshot, or "" when missing.
  static std::string StateField(const std::string& path,
                                const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    }
    return "";
  }

  // A game in progress when the demo is chosen: every value the demo puts
  // back differs from what the demo itself shows.
  static void SetScoreBeforeTheDemo() {
    G.Score = 1234;
    G.ScoreText = "1234";
    G.LevelBaseScore = 1000;
    G.PercentCleared = 12;
    G.PercentText = "12";
    G.HighScore = 5000;
    G.HighScoreText = "5000";
    G.HighScoreLevel = 3;
    G.Lives = 4;
    G.LivesText = "4";
  }
};

// ---- Arrows and the pointer buffer ----

TEST_F(DemoTest, VerticalArrowIsAFilledHeadOnAShaftPointingAtItsTip) {
  for (int up : {1, 0}) {
    flowtest::PaintField();
    const int x = 200, y = 150, d = up == 1 ? 1 : -1;
    DrawVerticalArrow(x, y, 14, up);
    const Screen s = flowtest::CopyScreen();
    SCOPED_TRACE(up == 1 ? "up" : "down");
    EXPECT_EQ(At(s, x, y), 14) << "tip";
    EXPECT_EQ(At(s, x, y - d), 4) << "nothing beyond the tip";
    EXPECT_EQ(At(s, x, y + 8 * d), 14) << "head filled";
    EXPECT_EQ(At(s, x - 10, y + 15 * d), 14) << "head corners";
    EXPECT_EQ(At(s, x + 10, y + 15 * d), 14);
    EXPECT_EQ(At(s, x - 11, y + 15 * d), 4);
    EXPECT_EQ(At(s, x, y + 22 * d), 14) << "shaft filled";
    EXPECT_EQ(At(s, x - 4, y + 22 * d), 14) << "shaft 9 pixels wide";
    EXPECT_EQ(At(s, x + 4, y + 22 * d), 14);
    EXPECT_EQ(At(s, x - 5, y + 22 * d), 4);
    EXPECT_EQ(At(s, x + 5, y + 22 * d), 4);
    EXPECT_EQ(At(s, x, y + 30 * d), 14) << "shaft end";
    EXPECT_EQ(At(s, x, y + 31 * d), 4);
    EXPECT_EQ(Count(s, 0, 0, 639, 349, 14), Count(s, 189, 119, 211, 181, 14))
        << "nothing drawn elsewhere";
  }
}

TEST_F(DemoTest, PointerAreaKeepsTheScreenAroundTheTip) {
  flowtest::PaintField();
  for (int i = 0; i < 40; ++i) PutPixel(160 + 2 * i, 90 + i % 30, i % 16);
  const Screen before = flowtest::CopyScreen();
  SavePointerArea(200, 100);
  ASSERT_FALSE(G.DemoSaveUnder.empty());
  EXPECT_EQ(G.DemoSaveUnder.data()[0] | G.DemoSaveUnder.data()[1] << 8, 71)
      << "72 wide";
  EXPECT_EQ(G.DemoSaveUnder.data()[2] | G.DemoSaveUnder.data()[3] << 8, 32)
      << "33 high";
  SetFillStyle(kSolidFill, 2);
  Bar(0, 0, 639, 349);
  PutImage(165, 85, G.DemoSaveUnder.data(), kPutCopy);
  const Screen after = flowtest::CopyScreen();
  EXPECT_TRUE(flowtest::SameBox(before, after, 165, 85, 236, 117));
  EXPECT_EQ(At(after, 164, 85), 2);
  EXPECT_EQ(At(after, 237, 117), 2);
  EXPECT_EQ(At(after, 165, 118), 2);
}

// ---- Keys ----

// The first box waits for one key code and the second for the next: an
// extended key (0, then its scan code) answers both, and the status bar's
// arrows blink at once.
TEST_F(DemoTest, ExtendedKeyAnswersTwoWaits) {
  struct Case {
    const char* key;
    bool arrows;
  } cases[] = {{"Space", false}, {"Right", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetUp();  // a fresh machine for each case
    flowtest::ScratchDir dir;
    flowtest::LoadScript(std::string("wait 9000\nkey ") + c.key +
                         "\nwait 1000\npixels shot.pgm\n");
    EXPECT_EQ(RunUntilIdle([] { RunDemo(); }), 0);
    const Screen s = flowtest::ReadPgm(dir.File("shot.pgm"));
    ASSERT_FALSE(s.empty());
    // Second box's heading "Some keys and what they will do." in yellow;
    // the third box's bar covers it.
    const int heading = Count(s, 105, 97, 545, 104, 14);
    // The black shadow of the arrow pointing at the lives.
    const int shadow = Count(s, 90, 288, 115, 320, 0);
    if (c.arrows) {
      EXPECT_EQ(heading, 0);
      EXPECT_GT(shadow, 50);
      EXPECT_GT(Count(s, 105, 110, 545, 157, 14), 500) << "third box's text";
    } else {
      EXPECT_GT(heading, 100);
      EXPECT_EQ(shadow, 0);
    }
  }
}

// ---- State and lifecycle ----

TEST_F(DemoTest, DemoPutsTheGameStateBackAndKeepsTheMeasuredFactor) {
  flowtest::ScratchDir dir;
  SetScoreBeforeTheDemo();
  G.Level = 2;
  G.MeanieSets = 2;
  G.SpeedFactor = 7;
  G.Calibrated = 1;  // the demo calibrates all the same
  G.SoundOff = 1;
  PcSetStateWriter(WriteGameState);
  TimerUseClock(&flowtest::QuarterSpeedClock);  // the demo measures factor 5
  flowtest::LoadScript(flowtest::KeyAtEveryDemoBox());
  ASSERT_EQ(RunUntilIdle([] { RunDemo(); }), -1) << "the demo returned";

  EXPECT_EQ(G.CalibSeconds, 1) << "calibrated again";
  EXPECT_EQ(G.CalibMilli, 600);
  EXPECT_EQ(G.SpeedFactor, 5) << "as measured";
  EXPECT_EQ(G.Calibrated, 1);
  EXPECT_EQ(G.DemoMode, 0);
  EXPECT_EQ(G.BonusRound, 0);
  EXPECT_EQ(G.Level, 1);
  EXPECT_EQ(G.MeanieSets, 1);
  EXPECT_EQ(G.MeanieIndex, 1);
  EXPECT_EQ(G.History1Count, 0);
  EXPECT_EQ(G.History2Count, 0);
  EXPECT_EQ(G.MeanieColour, 0);
  EXPECT_FALSE(MessageBoxHeld()) << "every box closed";
  EXPECT_TRUE(G.DemoSaveUnder.empty());
  // Put back.
  EXPECT_EQ(G.Score, 1234);
  EXPECT_EQ(std::string(G.ScoreText), "1234");
  EXPECT_EQ(G.LevelBaseScore, 1000);
  EXPECT_EQ(G.PercentCleared, 12);
  EXPECT_EQ(std::string(G.PercentText), "12");
  EXPECT_EQ(G.HighScore, 5000);
  EXPECT_EQ(std::string(G.HighScoreText), "5000");
  EXPECT_EQ(G.HighScoreLevel, 3);
  EXPECT_EQ(G.Lives, 4);
  EXPECT_EQ(std::string(G.LivesText), "4");
  // Left as the demo set them; the sign-in sets them again before a game.
  EXPECT_EQ(std::string(G.PlayerName), "DEMO");
  EXPECT_EQ(G.GameSpeed, 10);
  EXPECT_EQ(std::string(G.GameSpeedText), "1");
  EXPECT_EQ(G.MeanieSpeed, 5);
  EXPECT_EQ(std::string(G.MeanieSpeedText), "5");
  EXPECT_EQ(G.SoundOff, 0);

  // Along the way the demo ran with its own values (factor 1 for its
  // script), reached the bonus round, and (at this clock) lost a life to a
  // meanie in the third run.
  bool bonus = false, lifeLost = false, demoValues = false;
  for (int i = 1; i <= 16; ++i) {
    const std::string f = dir.File("s" + std::to_string(i) + ".txt");
    if (StateField(f, "DemoMode") != "1") continue;
    demoValues |= StateField(f, "SpeedFactor") == "1" &&
                  StateField(f, "HighScoreText") != "5000";
    bonus |= StateField(f, "BonusRound") == "1";
    lifeLost |= StateField(f, "Lives") == "3";
  }
  EXPECT_TRUE(demoValues);
  EXPECT_TRUE(bonus);
  EXPECT_TRUE(lifeLost) << "no hit at this clock: choose a clock with one";

  // The screen is left blacked out.
  uint8_t dac[768];
  PcGetDac(dac);
  EXPECT_EQ(std::count(dac, dac + 768, 0), 768);
}

}  // namespace
