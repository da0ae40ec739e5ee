// In-game key dispatch: the direction codes, the test keys of one player
// name, Escape, and the loop that reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "platform/headless/headless.h"
#include "platform/keycodes.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "support/case_name.h"
#include "support/game_fixture.h"

namespace {

// Feeds key codes to DispatchKey, and a timed script to GameLoop, on the headless platform, then
// compares the shared state G and the pixels with what each key must do. Keys and scripts have to
// be queued before the run starts, since a run that waits with nothing left to read ends there.
// RunUntilIdle tells the two endings apart: the tests expect -1 where the call returns by itself
// and 0 where the run stops inside it.
class KeysTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    G.GameSpeed = 10;
  }
  // Copies the video memory, one byte per pixel, so a picture taken before a key stays as it was
  // while the key draws.
  static std::vector<uint8_t> Screen() {
    const uint8_t* v = PcVideoMemory();
    return {v, v + kScreenWidth * kScreenHeight};
  }
};

// ---- Direction codes ----

struct DirectionCase {
  const char* intent;
  uint8_t code;
  // Tells a scan code from a typed character where the byte is the same: 50 is Alt-M when extended
  // and '2' when typed.
  bool extended;
  int dx, dy, stopX, stopY;  // dx = 99: the key must not steer
};

class DirectionTable : public KeysTest,
                       public testing::WithParamInterface<DirectionCase> {};

TEST_P(DirectionTable, SetsStepAndStop) {
  const DirectionCase& c = GetParam();
  G.MoveDX = G.MoveDY = 99;  // marks "not set"
  // No case expects 99 as a step or a stop, so a field left unset cannot pass for a course.
  G.StopX = G.StopY = 99;
  // A key waiting makes the marker's run end after its first step, so only
  // the course set here is seen.
  PcHeadlessPushKey('x');
  EXPECT_EQ(RunUntilIdle([&] { DispatchKey(c.code, c.extended); }), -1);
  // Checked ahead of the early return: a key that does not steer is still recorded as the last
  // key.
  EXPECT_EQ(G.LastKey, c.code);
  if (c.dx == 99) {
    EXPECT_EQ(G.MoveDX, 99);
    EXPECT_EQ(G.StopX, 99);
    return;
  }
  EXPECT_EQ(G.MoveDX, c.dx);
  EXPECT_EQ(G.MoveDY, c.dy);
  EXPECT_EQ(G.StopX, c.stopX);
  EXPECT_EQ(G.StopY, c.stopY);
}

// The stop belongs to the axis of the move and the other axis gets 0. Both spans are whole numbers
// of steps: 330 - 24 is 102 steps of 3, and 616 - 24 is 148 steps of 4.
INSTANTIATE_TEST_SUITE_P(
    Codes, DirectionTable,
    testing::Values(
        DirectionCase{"Up cursor", kScanUp, true, 0, -3, 0, 24},
        DirectionCase{"H acts as Up", 'H', false, 0, -3, 0, 24},
        DirectionCase{"keypad 8", '8', false, 0, -3, 0, 24},
        DirectionCase{"Down cursor", kScanDown, true, 0, 3, 0, 330},
        DirectionCase{"P acts as Down", 'P', false, 0, 3, 0, 330},
        DirectionCase{"keypad 2", '2', false, 0, 3, 0, 330},
        DirectionCase{"Alt-M, scan 50, acts as Down", kAltM, true, 0, 3, 0,
                      330},
        DirectionCase{"Right cursor", kScanRight, true, 4, 0, 616, 0},
        DirectionCase{"M acts as Right", 'M', false, 4, 0, 616, 0},
        DirectionCase{"keypad 6", '6', false, 4, 0, 616, 0},
        DirectionCase{"Left cursor", kScanLeft, true, -4, 0, 24, 0},
        DirectionCase{"K acts as Left", 'K', false, -4, 0, 24, 0},
        DirectionCase{"keypad 4", '4', false, -4, 0, 24, 0},
        DirectionCase{"lower-case h is no direction", 'h', false, 99, 0, 0, 0},
        DirectionCase{"F1 is ignored", kScanF1, true, 99, 0, 0, 0},
        DirectionCase{"a letter is ignored", 'A', false, 99, 0, 0, 0}),
    NameByIntent());

// ---- Test keys ----

struct TestKeyCase {
  const char* intent;
  const char* name;
  uint8_t code;
  bool extended;
  bool acts;
};

class TestKeyTable : public KeysTest,
                     public testing::WithParamInterface<TestKeyCase> {};

TEST_P(TestKeyTable, OnlyForQv) {
  const TestKeyCase& c = GetParam();
  G.PlayerName = c.name;
  G.Level = 7;
  G.LevelText = "7";
  G.Lives = 3;
  G.LivesText = "3";
  G.MeanieSets = 1;
  // Taken after the fields are set and just before the key, so any difference comes from the key
  // alone.
  const auto before = Screen();
  DispatchKey(c.code, c.extended);
  // One difference is enough to count as acting; which effect belongs to which key is left to the
  // tests below, for Alt-= and Alt-0.
  const bool changed =
      G.Level != 7 || G.Lives != 3 || G.MeanieSets != 1 || Screen() != before;
  EXPECT_EQ(changed, c.acts) << c.intent;
}

// The name must match exactly, in case and length. Unlike the direction codes, these keys also
// need the extended flag: the same byte typed does nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, TestKeyTable,
    testing::Values(
        TestKeyCase{"qv: Alt-=", "qv", kAltEquals, true, true},
        TestKeyCase{"qv: Alt-minus", "qv", kAltMinus, true, true},
        TestKeyCase{"qv: Alt-0", "qv", kAlt0, true, true},
        TestKeyCase{"QV is another name", "QV", kAltEquals, true, false},
        TestKeyCase{"Qv is another name", "Qv", kAlt0, true, false},
        TestKeyCase{"a trailing blank counts", "qv ", kAltEquals, true, false},
        TestKeyCase{"other names", "Anna", kAltMinus, true, false},
        TestKeyCase{"byte 131 typed, not extended", "qv", kAltEquals, false,
                    false}),
    NameByIntent());

TEST_F(KeysTest, NextLevelKeyWrapsAndRedrawsTheLevel) {
  G.PlayerName = "qv";
  struct {
    int level;
    int next;
    const char* text;
  } cases[] = {{1, 2, "2"}, {99, 100, "10"}, {255, 0, "0"}};
  for (const auto& c : cases) {
    G.Level = static_cast<uint8_t>(c.level);
    DispatchKey(kAltEquals, true);
    EXPECT_EQ(G.Level, c.next);
    EXPECT_EQ(G.LevelText, c.text) << "at most two characters";
  }
  // A solid blue field with the number in green over its black shadow.
  int blue = 0, green = 0, other = 0;
  // The field is 19 by 11 pixels and shows the "0" of the last case by now.
  for (int y = 338; y <= 348; ++y) {
    for (int x = 177; x <= 195; ++x) {
      const int c = Pixel(x, y);
      blue += c == 1;
      green += c == 2;
      other += c != 1 && c != 2 && c != 0;
    }
  }
  EXPECT_GT(green, 4);
  EXPECT_GT(blue, 50);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(Pixel(176, 343), 0) << "nothing drawn left of the field";
}

TEST_F(KeysTest, ExtraLifeKeyCountsAndRedrawsTheLives) {
  G.PlayerName = "qv";
  G.Lives = 9;
  DispatchKey(kAlt0, true);
  EXPECT_EQ(G.Lives, 10);
  EXPECT_EQ(G.LivesText, "10");
  int green = 0;
  for (int y = 338; y <= 348; ++y)
    for (int x = 97; x <= 115; ++x) green += Pixel(x, y) == 2;
  EXPECT_GT(green, 8);
  // Opposite corners of the field, clear of the digits: blue at both shows that the fill spans all
  // of it.
  EXPECT_EQ(Pixel(97, 338), 1);
  EXPECT_EQ(Pixel(115, 348), 1);
}

// ---- Escape ----

TEST_F(KeysTest, EscapeBlacksOutIntoTheGameOverMenu) {
  // A colour only this test uses: the blackout must capture it.
  uint8_t dac[768];
  PcGetDac(dac);
  // Each colour takes three bytes, so bytes 3 to 5 are colour 1. The rest is written back as read.
  dac[3] = 1, dac[4] = 2, dac[5] = 3;
  PcSetDac(dac);
  // The menu waits for a key; with none queued the run ends there.
  EXPECT_EQ(RunUntilIdle([] { DispatchKey(kKeyEsc, false); }), 0);
  // The title menu puts its first item at 213, so 153 cannot come from there.
  EXPECT_EQ(G.MenuItemY[1], 153) << "the game-over menu has been entered";
  EXPECT_EQ(FadeSaved[3], 1);
  EXPECT_EQ(FadeSaved[4], 2);
  EXPECT_EQ(FadeSaved[5], 3);
}

// The marker starts off its home position and moving, so the reset shows in both PlayerX and
// MoveDX.
TEST_F(KeysTest, EscapeThenANewGameResetsTheMarker) {
  G.PlayerX = 100;
  G.MoveDX = 4;
  PcHeadlessPushKey('\r');  // the menu's first item: a new game
  EXPECT_EQ(RunUntilIdle([] { DispatchKey(kKeyEsc, false); }), -1);
  EXPECT_EQ(G.PlayerX, 320);
  EXPECT_EQ(G.PlayerY, 330);
  EXPECT_EQ(G.MoveDX, 0);
}

// ---- The loop itself ----

TEST_F(KeysTest, LoopReadsExtendedKeysAndTicksWhileIdle) {
  // Alt-S arrives 100 ms into the run; the script ends the run at 3 s.
  std::string error;
  ASSERT_TRUE(PcHeadlessLoadScript("wait 100\nkey Alt-S\nwait 2900\n", &error))
      << error;
  // With a factor of 1 the sound message lasts 800 ms, well within the 2900 ms the script still
  // waits.
  G.SpeedFactor = 1;
  G.GameSpeed = 11;
  G.MeanieSets = 1;
  EXPECT_EQ(RunUntilIdle([] { GameLoop(); }), 0);
  EXPECT_EQ(G.LastKey, kAltS);
  EXPECT_EQ(G.SoundOff, 1);
  EXPECT_EQ(G.MessageText, "OFF");
  // The two waits add up to 3000 ms, so the clock gets here only if the loop lets time pass
  // without keys.
  EXPECT_GE(PcMicros(), 3'000'000u);
}

}  // namespace
