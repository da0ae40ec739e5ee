// The Alt toggles during play: what each changes, the message it shows in
// its box, how long the game stands still, and the screen put back after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/state.h"
#include "display/graph.h"
#include "platform/headless/headless.h"
#include "platform/keycodes.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "support/case_name.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"
#include "support/golden.h"
#include "widgets/widgets.h"

namespace {

using flowtest::CopyScreen;
using flowtest::ReadPgm;
using flowtest::Screen;

struct ToggleCase {
  const char* intent;
  uint8_t code;
  std::function<void()> before;  // state before the key
  std::function<void()> check;   // state after it
  int x1, y1, x2, y2;            // the box's face (golden/ holds its look)
  int units;                     // message time in SpeedFactor ms
};

class ToggleTable : public GameTest,
                    public testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTable, MessageBoxTimeAndRestore) {
  const ToggleCase& c = GetParam();
  // A busy picture under the box, so that any pixel not put back shows.
  FillBackground();
  SetFillStyle(kSolidFill, 4);
  Bar(250, 140, 300, 180);
  SetColor(14);
  Line(200, 120, 460, 190);
  G.SpeedFactor = 2;
  c.before();
  const Screen before = CopyScreen();

  // A snapshot half-way through the message; the script's last wait lasts
  // well beyond it.
  const int ms = 2 * c.units;
  flowtest::ScratchDir dir;  // scripts write into the current directory
  const std::string mid = "mid.pgm";
  std::string error;
  ASSERT_TRUE(PcHeadlessLoadScript(
      "wait " + std::to_string(ms / 2) + "\npixels " + mid + "\nwait 60000\n",
      &error))
      << error;
  PcHeadlessPushKey('x');  // typed during the message: stays in the buffer
  const uint64_t t0 = PcMicros();
  EXPECT_EQ(RunUntilIdle([&] { DispatchKey(c.code, true); }), -1);
  EXPECT_EQ(PcMicros() - t0, static_cast<uint64_t>(ms) * 1000) << c.intent;
  EXPECT_TRUE(KeyWaiting());
  c.check();
  const Screen after = CopyScreen();
  EXPECT_TRUE(after == before) << "the screen is put back exactly";

  // The box as it must look, from its golden crop: the raised panel, the
  // bevel out to 5 pixels left and right and 4 above and below, and the
  // message lines in it (the crop holds only what the box itself draws).
  const Screen seen = ReadPgm(mid);
  ASSERT_EQ(seen.size(), static_cast<size_t>(kScreenWidth * kScreenHeight));
  const GoldenCrop got =
      CropOf(c.x1 - 5, c.y1 - 4, c.x2 + 5, c.y2 + 4, seen.data());
  const std::string path = std::string(TRAXEL_TEST_DATA) +
                           "/unit/shell/golden/" + IntentName(c.intent) +
                           ".pgm";
  if (UpdatingGolden()) {
    ASSERT_TRUE(WriteGoldenPgm(path, got));
    return;
  }
  GoldenCrop want;
  ASSERT_TRUE(ReadGoldenPgm(path, &want)) << path << " is missing";
  EXPECT_EQ(want.x, got.x);
  EXPECT_EQ(want.y, got.y);
  EXPECT_EQ(GoldenDifferences(want, got), 0)
      << c.intent << ": the message box differs from " << path;
}

INSTANTIATE_TEST_SUITE_P(
    Toggles, ToggleTable,
    testing::Values(
        ToggleCase{"Alt-S: sound off", kAltS, [] { G.SoundOff = 0; },
                   [] {
                     EXPECT_EQ(G.SoundOff, 1);
                     EXPECT_EQ(G.MessageText, "OFF");
                   },
                   270, 145, 380, 160, 800},
        ToggleCase{"Alt-S: sound on again", kAltS, [] { G.SoundOff = 1; },
                   [] {
                     EXPECT_EQ(G.SoundOff, 0);
                     EXPECT_EQ(G.MessageText, "ON");
                   },
                   270, 145, 380, 160, 800},
        ToggleCase{"Alt-A: minefields on", kAltA,
                   [] {
                     G.MinefieldChosen = 0;
                     G.MinefieldOn = 0;
                   },
                   [] {
                     EXPECT_EQ(G.MinefieldChosen, 1);
                     EXPECT_EQ(G.MinefieldOn, 0) << "from the next screen";
                   },
                   230, 145, 440, 169, 1000},
        ToggleCase{"Alt-A: minefields off", kAltA,
                   [] {
                     G.MinefieldChosen = 1;
                     G.MinefieldOn = 1;
                   },
                   [] {
                     EXPECT_EQ(G.MinefieldChosen, 0);
                     EXPECT_EQ(G.MinefieldOn, 1) << "this screen keeps mines";
                   },
                   230, 145, 440, 169, 1000},
        ToggleCase{"Alt-D: a second meanie", kAltD, [] { G.MeanieSets = 1; },
                   [] { EXPECT_EQ(G.MeanieSets, 2); }, 270, 145, 415, 160,
                   1000},
        ToggleCase{"Alt-D: back to one", kAltD,
                   [] {
                     G.MeanieSets = 2;
                     G.MeanieIndex = 2;
                     G.MeanieColour = 9;
                   },
                   [] {
                     EXPECT_EQ(G.MeanieSets, 1);
                     EXPECT_EQ(G.MeanieIndex, 1);
                     EXPECT_EQ(G.History1Count, 0);
                     EXPECT_EQ(G.History2Count, 0);
                     EXPECT_EQ(G.MeanieColour, 0);
                   },
                   270, 145, 415, 160, 1000},
        ToggleCase{"Alt-D: from none (test key) to one", kAltD,
                   [] { G.MeanieSets = 0; }, [] { EXPECT_EQ(G.MeanieSets, 1); },
                   270, 145, 415, 160, 1000}),
    NameByIntent());

TEST_F(GameTest, AltSTwiceShowsOffThenOn) {
  std::vector<std::string> seen;
  for (int i = 0; i < 2; ++i) {
    DispatchKey(kAltS, true);
    seen.push_back(G.MessageText.str());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"OFF", "ON"}));
  EXPECT_EQ(G.SoundOff, 0);
}

TEST_F(GameTest, AltFAsksTheSpeedsAndRedrawsThemInTheStatusBar) {
  // The speed panel reads a game speed and a meanie speed.
  PcHeadlessType("5\r8\r");
  G.GameSpeedText = "9";
  G.MeanieSpeedText = "9";
  EXPECT_EQ(RunUntilIdle([] { DispatchKey(kAltF, true); }), -1);
  EXPECT_EQ(G.OptionsFromGame, 1);
  EXPECT_EQ(G.GameSpeedText, "5");
  EXPECT_EQ(G.MeanieSpeedText, "8");
  for (int x0 : {300, 435}) {
    int green = 0, blue = 0;
    for (int y = 340; y <= 348; ++y) {
      for (int x = x0; x <= x0 + 17; ++x) {
        green += Pixel(x, y) == 2;
        blue += Pixel(x, y) == 1;
      }
    }
    EXPECT_GT(green, 5) << x0;
    EXPECT_GT(blue, 50) << x0;
  }
}

}  // namespace
