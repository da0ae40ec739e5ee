// The game-state record: the values the program is loaded with, what
// InitGameState sets (and leaves alone), and the `state` dump.
#include "core/state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/services.h"
#include "display/fader.h"
#include "display/graph.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"
#include "widgets/widgets.h"

namespace {

// Checks the game-state record mostly through its text dump: Dump has WriteGameState write
// name=value lines and turns them into a map, which the tests compare with a table of start values
// or with fields they have just set. The tests act on the global record G and on hooks and a clock
// that are global as well, so those that install a hook set it again before they end. The last
// test follows the program's exit through its fade and pause to the status it returns.
std::map<std::string, std::string> Dump() {
  std::ostringstream out;
  WriteGameState(out);
  std::map<std::string, std::string> fields;
  std::istringstream in(out.str());
  std::string line;
  while (std::getline(in, line)) {
    // The line is split at its first equals sign, so a value may contain others. A line with none
    // is reported but does not throw: npos + 1 wraps to 0, and the whole line serves as both name
    // and value.
    const auto eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << line;
    // Counted before the assignment, which would otherwise replace the earlier value and hide the
    // repeated name.
    EXPECT_EQ(fields.count(line.substr(0, eq)), 0u) << "twice: " << line;
    fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

class StateTest : public GameTest {};

// Every field with a start value, by its dump name, as the program is loaded
// and after InitGameState has run over a scrambled record.
const std::map<std::string, std::string> kStartValues = {
    {"PlayerX", "320"},
    {"PlayerY", "330"},
    {"PrevX", "316"},
    {"PrevY", "330"},
    {"MoveDX", "0"},
    {"MoveDY", "0"},
    {"AheadColour", "0"},
    {"TrailSteps", "0"},
    {"TrailCount", "0"},
    {"Zapped", "0"},
    {"ZappedByMine", "0"},
    {"HitX", "0"},
    {"HitY", "0"},
    {"FieldLeft", "40"},
    {"FieldRight", "604"},
    {"FieldTop", "33"},
    {"FieldBottom", "321"},
    {"MinefieldOn", "0"},
    {"MinefieldChosen", "0"},
    {"MeanieSets", "1"},
    {"History1Count", "0"},
    {"History2Count", "0"},
    {"MeanieColour", "0"},
    {"GuardCount", "0"},
    {"GuardNext", "5"},
    {"ChaserX", "20"},
    {"ChaserY", "15"},
    {"ChaserDX", "0"},
    {"ChaserDY", "0"},
    {"Level", "1"},
    {"Lives", "6"},
    {"BonusRound", "0"},
    {"PercentCleared", "0"},
    {"LevelBaseScore", "0"},
    {"HighScore", "0"},
    {"HighScoreLevel", "1"},
    {"PlayerName", ""},
    {"SpeedFactor", "1"},
    {"Calibrated", "0"},
    {"OptionsFromGame", "0"},
    {"SoundOff", "0"},
    {"LivesText", "6"},
    {"LevelText", "1"},
    {"ScoreText", "0"},
    {"HighScoreText", "0"},
    {"PercentText", "0"},
    {"GameSpeedText", "0"},
    {"MeanieSpeedText", "0"},
    {"MenuItemY[1]", "213"},
    {"MenuItemY[2]", "233"},
    {"MenuItemY[3]", "253"},
    {"MenuItemY[4]", "273"},
    {"DemoMode", "0"},
    {"HighScoreCount", "7"},
};

TEST_F(StateTest, LoadedWithTheStartValues) {
  const auto fields = Dump();
  for (const auto& [name, value] : kStartValues) {
    // This must stop the test, because at() throws for a name that is absent. Names in the dump
    // that the table does not list are not checked.
    ASSERT_EQ(fields.count(name), 1u) << name;
    EXPECT_EQ(fields.at(name), value) << name;
  }
}

TEST_F(StateTest, InitGameStateSetsItsFieldsAndLeavesTheStaticOnes) {
  // Scramble every field InitGameState assigns, and some it must not touch.
  G.History1Count = G.History2Count = 9;
  // The scrambled values differ from the start values, so a field that InitGameState failed to
  // assign shows up by name below.
  G.MeanieColour = 12;
  G.TrailSteps = G.TrailCount = 3;
  G.Zapped = G.ZappedByMine = 1;
  G.Level = G.HighScoreLevel = 17;
  G.HighScore = G.LevelBaseScore = G.PercentCleared = 55;
  G.GuardCount = 4;
  G.GuardNext = 30;
  G.SpeedFactor = 9;
  G.MeanieSets = 2;
  G.HitX = G.HitY = 100;
  G.HighScoreCount = 3;
  G.ChaserDX = G.ChaserDY = 3;
  G.FieldLeft = G.FieldRight = G.FieldTop = G.FieldBottom = 1;
  G.BonusRound = G.DemoMode = G.Calibrated = G.MinefieldOn = 1;
  G.MinefieldChosen = G.OptionsFromGame = G.SoundOff = 1;
  // Entry 0 is a filler: the table lists entries 1 to 4 only.
  G.MenuItemY = {0, 1, 2, 3, 4};
  // Kept from load time: lives, marker head, chaser, status texts.
  G.Lives = 2;
  G.LivesText = "2";
  G.PlayerX = 100;
  G.PlayerY = 99;
  G.ChaserX = G.ChaserY = 50;
  G.ScoreText = "777";

  InitGameState();

  auto fields = Dump();
  // Starts from the loaded values and replaces just the fields that must survive. PrevX and PrevY
  // are neither kept nor constant; they follow the player's position at the time of the call.
  auto expected = kStartValues;
  expected["Lives"] = "2";
  expected["LivesText"] = "2";
  expected["PlayerX"] = "100";
  expected["PlayerY"] = "99";
  expected["PrevX"] = "96";  // PlayerX - 4, from the head as it stands
  expected["PrevY"] = "99";
  expected["ChaserX"] = expected["ChaserY"] = "50";
  expected["ScoreText"] = "777";
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(fields[name], value) << name;
  }
}

TEST_F(StateTest, InitGameStateReseedsFromTheTimeOfDay) {
  // Setting the clock inside the lambda gives both runs the same moment, however long the test
  // itself takes. Eight draws are joined so that a chance match of a single number proves nothing.
  auto draws = [] {
    PcHeadlessSetClock(9, 30, 15, 50);
    InitGameState();
    std::string s;
    for (int i = 0; i < 8; ++i) s += std::to_string(Random(1000)) + " ";
    return s;
  };
  const std::string first = draws();
  Random(1000);  // move the generator on
  EXPECT_EQ(draws(), first);
  // Only the last and finest part of the time changes, from 50 to 51, so that part has to reach
  // the seed too.
  PcHeadlessSetClock(9, 30, 15, 51);
  InitGameState();
  std::string other;
  for (int i = 0; i < 8; ++i) other += std::to_string(Random(1000)) + " ";
  EXPECT_NE(other, first);
}

TEST_F(StateTest, DumpNamesArraysTextsAndReals) {
  // The count decides how many trail entries are written, and entries start at 1. GuardCount does
  // the same for GuardPoints below.
  G.TrailCount = 2;
  G.TrailX[1] = 320;
  G.TrailY[1] = 324;
  G.TrailX[2] = 320;
  G.TrailY[2] = 100;
  G.TrailX[3] = 999;  // beyond TrailCount: stale, not dumped
  G.GuardCount = 1;
  G.GuardPoints[1] = {1, 2, 3, 4, 5, 6};
  G.MeanieHistory2.Colour[15] = 9;
  G.MineX[36] = 44;
  G.HsName[7] = "Ann Lee";
  G.HsScore[7] = 123456;
  // A stream's default format would print this as 4e+06; the dump must write the whole number in
  // full.
  G.Score = 4.0e6;
  // The name has 38 characters and the dump must show the first 30, ending in the "a" of "at".
  G.PlayerName = "a very long name that is cut at thirty";
  // 200 is above 127, so writing it as a signed byte would give -56 and as a character a raw byte;
  // the dump must give the plain number.
  G.LastKey = 200;
  const auto f = Dump();
  EXPECT_EQ(f.at("TrailX[1]"), "320");
  EXPECT_EQ(f.at("TrailY[2]"), "100");
  EXPECT_EQ(f.count("TrailX[3]"), 0u);
  EXPECT_EQ(f.at("GuardPoints[1].X1"), "1");
  EXPECT_EQ(f.at("GuardPoints[1].Y3"), "6");
  EXPECT_EQ(f.count("GuardPoints[2].X1"), 0u);
  EXPECT_EQ(f.at("MeanieHistory1.AX[0]"), "0");
  EXPECT_EQ(f.at("MeanieHistory2.Colour[15]"), "9");
  EXPECT_EQ(f.at("MineX[36]"), "44");
  EXPECT_EQ(f.count("MineX[0]"), 0u);
  EXPECT_EQ(f.at("HsName[7]"), "Ann Lee");
  EXPECT_EQ(f.at("HsScore[7]"), "123456");
  EXPECT_EQ(f.at("Score"), "4000000");
  EXPECT_EQ(f.at("PlayerName"), "a very long name that is cut a");
  EXPECT_EQ(f.at("LastKey"), "200");
  EXPECT_EQ(f.at("DefaultPalette.colors[6]"), "20");
  EXPECT_EQ(f.at("SaveUnder"), "0");
}

// The widgets own the box's buffer; the dump writes what their report says,
// and 0 and 0 while no report is set.
TEST_F(StateTest, DumpWritesTheMessageBoxBufferTheWidgetsReport) {
  OpenMessageBox(270, 145, 380, 160, 1);
  auto f = Dump();
  EXPECT_EQ(f.at("SaveUnder"), "1");
  // The box spans 270 to 380 and 145 to 160; with the margin of 5 on each side the saved area is
  // 265 to 385 and 140 to 165.
  EXPECT_EQ(f.at("SaveSize"), std::to_string(ImageSize(265, 140, 385, 165)));
  // The box is still open here, so the zeros that follow come from the absent report, not from a
  // closed box.
  SetSaveUnderReport(nullptr);
  f = Dump();
  EXPECT_EQ(f.at("SaveUnder"), "0");
  EXPECT_EQ(f.at("SaveSize"), "0");
  // Set again before the box closes, so the next dump reads the real buffer and later dumps are
  // not left without a report.
  SetSaveUnderReport(MessageBoxSaveUnder);
  CloseMessageBox(270, 145);
  f = Dump();
  EXPECT_EQ(f.at("SaveUnder"), "0");
  // Closing clears the buffer's flag, but the size of the last box stays in the dump.
  EXPECT_EQ(f.at("SaveSize"), std::to_string(ImageSize(265, 140, 385, 165)));
}

TEST_F(StateTest, HeadlessStateCommandWritesTheDump) {
  PcSetStateWriter(WriteGameState);
  const std::string path = testing::TempDir() + "/spine_state.txt";
  ASSERT_TRUE(PcWriteStateFile(path));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::ostringstream direct;
  WriteGameState(direct);
  // Nothing changes the record between the two writes, so the file must match the direct dump
  // character for character.
  EXPECT_EQ(text.str(), direct.str());
  PcSetStateWriter(nullptr);
}

// ---- The program's end ----

TEST_F(StateTest, ExitProgramFadesPausesAndEndsWithStatus0) {
  // The palette is first brought up from black, which gives the exit something to fade. The clock
  // is read only afterwards, so the fade-in does not count.
  PaletteBlackout();
  PaletteFadeIn(1);
  const uint64_t t0 = PcMicros();
  // ExitProgram ends the program, so it runs inside RunUntilIdle, which hands back the exit status
  // and lets the test go on.
  EXPECT_EQ(RunUntilIdle([] { ExitProgram(); }), 0);
  const uint64_t elapsed = PcMicros() - t0;
  // Five fade-out writes at 70 Hz, then a plain two seconds.
  EXPECT_GE(elapsed, 2'000'000u + 4 * 14'285u);
  // A period at 70 Hz is about 14,285.7 microseconds. The limits allow four to five of them,
  // 2,057,140 to 2,071,430 in all, as the first write may come partway through a period.
  EXPECT_LE(elapsed, 2'000'000u + 5 * 14'286u);
  uint8_t dac[768];
  PcGetDac(dac);
  // Each entry takes three bytes, so this is the first component of entry 63, at offset 189.
  EXPECT_EQ(dac[63 * 3], 1) << "63 sinks to 1";
}

}  // namespace
