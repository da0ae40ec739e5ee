// The title menu: the arrow and its moves, the tune, keys typed during it,
// the ways out, and the review that returns to a fresh title screen.
#include <string>
#include <vector>

#include "display/graph.h"
#include "frontend/frontend.h"
#include "shell/shell.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

namespace {

// The tune as the speaker log records it: (ms from its start, Hz).
std::vector<std::pair<int, int>> ExpectedTune() {
  std::vector<std::pair<int, int>> log;
  int t = 0;
  auto note = [&](int hz, int ms, int gap) {
    log.push_back({t, hz});
    log.push_back({t + ms, 0});
    t += ms + gap;
  };
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < 3; ++i) note(523, 100, 10), note(523, 50, 20);
    for (int i = 0; i < 3; ++i) note(784, 100, 10), note(660, 50, 20);
  }
  log.push_back({t, 523});
  log.push_back({t + 400, 0});
  return log;
}

constexpr int kTuneMs = 2560;

class TitleMenuTest : public GameTest {
 protected:
  flowtest::ScratchDir dir_;

  // Runs the title menu with `keys` typed ahead: key names as in scripts,
  // single letters as typed characters. A long script wait stands guard: a
  // menu that never ends stops there.
  int RunMenu(const std::vector<std::string>& keys) {
    flowtest::LoadScript("wait 600000\n");
    for (const std::string& k : keys) {
      if (k.size() == 1) {
        PcHeadlessType(k);
      } else {
        EXPECT_TRUE(PcHeadlessPushKeyName(k)) << k;
      }
    }
    return RunUntilIdle([] { TitleMenu(); });
  }
  static bool ArrowAt(int item) { return Pixel(185, G.MenuItemY[item]) == 14; }
};

// ---- The arrow ----

TEST_F(TitleMenuTest, ArrowIsAFilledHeadAndShaftFromItsTip) {
  struct Point {
    int dx, dy;  // from the tip, for an arrow whose body lies to the left
    bool inside;
  } points[] = {
      {0, 0, true},   {-35, 0, true},   {-35, -3, true}, {-35, 3, true},
      {-15, 8, true}, {-15, -8, true},  {-10, 5, true},  {-25, 2, true},
      {1, 0, false},  {-36, 0, false},  {-25, 4, false}, {-15, 9, false},
      {-5, 4, false}, {-20, -4, false},
  };
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    SetFillStyle(kSolidFill, 4);
    Bar(0, 0, 639, 349);
    DrawArrow(100, 100, 14, direction);
    int d = direction == 1 ? -1 : 1;  // mirror the table for a left arrow
    for (const Point& p : points) {
      EXPECT_EQ(Pixel(100 + d * p.dx, 100 + p.dy) == 14, p.inside)
          << p.dx << "," << p.dy;
    }
  }
}

TEST_F(TitleMenuTest, MenuKeysMoveTheArrowWithWrapAround) {
  struct Case {
    const char* intent;
    std::vector<std::string> keys;
    int choice;
  } cases[] = {
      {"Up on the first item wraps to the fourth", {"Up"}, 4},
      {"Down on the fourth wraps to the first",
       {"Down", "Down", "Down", "Down"},
       1},
      {"Space moves down like Down", {"Space"}, 2},
      {"'H' and 'P' are Up and Down by their codes",
       {"Down", "H", "P", "P"},
       3},
      {"'h', 'p' and other keys do nothing", {"h", "p", "Left", "Tab"}, 1},
      {"Up twice", {"Up", "Up"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    SetUp();
    std::vector<std::string> keys = c.keys;
    keys.push_back("Esc");
    EXPECT_EQ(RunMenu(keys), 0);
    EXPECT_EQ(G.MenuChoice, c.choice);
    for (int item = 1; item <= 4; ++item) {
      EXPECT_EQ(ArrowAt(item), item == c.choice) << item;
    }
    // One click of 200 Hz per move.
    int moves = 0;
    for (const std::string& k : c.keys) {
      moves += k == "Up" || k == "Down" || k == "Space" || k == "H" || k == "P";
    }
    EXPECT_EQ(flowtest::ToneCount(200), moves);
  }
}

// ---- The tune ----

TEST_F(TitleMenuTest, TuneIsPlainMillisecondsWhateverSoundOffSays) {
  G.SoundOff = 1;
  G.SpeedFactor = 3;  // plain waits: the factor does not stretch it
  uint64_t start = PcMicros();
  PlayTitleTune();
  std::vector<std::pair<int, int>> seen;
  for (const PcSoundEvent& e : PcHeadlessSoundLog()) {
    seen.push_back({static_cast<int>((e.micros - start) / 1000), e.hz});
  }
  EXPECT_EQ(seen, ExpectedTune());
  EXPECT_EQ(PcMicros() - start, kTuneMs * 1000u);
}

TEST_F(TitleMenuTest, AKeyTypedDuringTheTuneActsWhenItEnds) {
  flowtest::LoadScript("wait 1000\nkey Down\nwait 100\nkey Esc\nwait 600000\n");
  EXPECT_EQ(RunUntilIdle([] { TitleMenu(); }), 0);
  EXPECT_EQ(G.MenuChoice, 2);
  const auto& log = PcHeadlessSoundLog();
  int click = flowtest::FirstTone(200);
  ASSERT_GE(click, 0);
  // The whole tune sounds first, then the click.
  ASSERT_EQ(click, static_cast<int>(ExpectedTune().size()));
  EXPECT_GE(log[click].micros - log[0].micros, kTuneMs * 1000u);
}

// ---- Ways out and back ----

TEST_F(TitleMenuTest, EscapeAndItemFourEndWithoutTheFarewellScreen) {
  struct Case {
    const char* intent;
    std::vector<std::string> keys;
  } cases[] = {
      {"Esc on the first item", {"Esc"}},
      {"Esc on the second item", {"Down", "Esc"}},
      {"Enter on item 4", {"Up", "Enter"}},
      {"Enter on item 4 reached downwards", {"Down", "Down", "Down", "Enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    SetUp();
    EXPECT_EQ(RunMenu(c.keys), 0);
    // The farewell screen would paint the bottom strip black and wait for a
    // key until the guard's 600 s ran out.
    EXPECT_EQ(Pixel(5, 340), 4);
    EXPECT_LT(PcMicros(), 20'000'000u);
  }
}

TEST_F(TitleMenuTest, TheReviewReturnsToAFreshTitleScreen) {
  EXPECT_EQ(RunMenu({"Down", "Down", "Enter", "x", "Esc"}), 0);
  // The title screen was drawn again, the tune played twice, and the arrow
  // started on the first item, where Esc found it.
  EXPECT_EQ(G.MenuChoice, 1);
  EXPECT_TRUE(ArrowAt(1));
  EXPECT_EQ(flowtest::ToneCount(523), 2 * 13);
}

}  // namespace
