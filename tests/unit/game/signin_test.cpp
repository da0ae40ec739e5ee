// Sign-in: the answers the full form and the speed panel take, the line
// editor, and the error messages with their tone and erasing colour.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "platform/keycodes.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"
#include "widgets/widgets.h"

namespace {

constexpr int kErrorHz = 400;

class SignInTest : public GameTest {
 protected:
  // Queues each line followed by Enter.
  static void TypeLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      PcHeadlessType(line);
      PcHeadlessPushKey(kKeyEnter);
    }
  }
  // Runs SignIn; true when it returned (rather than waiting for more keys).
  bool RunSignIn() {
    return RunUntilIdle([] { SignIn(); }) == -1;
  }
  // Colour-7 pixels (the echo) in console cell (column, row).
  static int EchoPixels(int column, int row) {
    int x = 8 * (column - 1), y = 14 * (row - 1);
    return flowtest::Count(flowtest::CopyScreen(), x, y, x + 7, y + 13, 7);
  }
};

// ---- Number fields ----

// The speed panel asks for both numbers; each case types one answer into
// one field, then a valid answer after any error, and a valid answer for the
// other field. A snapshot taken while the first message stands shows which
// message it was.
TEST_F(SignInTest, NumberFieldsTakeTwoCharactersByTheNumberSyntax) {
  enum Message { kNone, kNotANumber, kTooSmall };
  struct Case {
    const char* typed;
    bool meanieField;
    Message message;
    int value;          // the value kept (after the fallback, if any)
    const char* shown;  // its status-bar text
  } cases[] = {
      {"100", false, kNone, 10, "10"},  // only two characters are read
      {"", false, kNotANumber, 9, "9"},
      {"+", false, kNotANumber, 9, "9"},
      {"-", false, kNotANumber, 9, "9"},
      {"$", false, kNotANumber, 9, "9"},
      {"1x", false, kNotANumber, 9, "9"},
      {"  ", false, kNotANumber, 9, "9"},
      {" 7", false, kNone, 7, "7"},
      {"$A", false, kNone, 10, "10"},
      {"$f", false, kNone, 15, "15"},
      {"-1", false, kNone, 255, "25"},
      {"-9", false, kNone, 247, "24"},  // 247 shows its first two digits
      {"0", false, kNone, 0, "0"},
      {"5", true, kTooSmall, 9, "9"},
      {"6", true, kNone, 6, "6"},
      {"-1", true, kNone, 255, "25"},
      {"", true, kNotANumber, 9, "9"},
      {"7 and more", true, kNotANumber, 9, "9"},  // "7 ": a blank after it
      {"78 and more", true, kNone, 78, "78"},
  };
  flowtest::ScratchDir dir;
  const std::string snapshot = "signin_error.pgm";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.meanieField ? "meanie " : "game ") + "'" +
                 c.typed + "'");
    SetUp();
    std::remove(snapshot.c_str());
    flowtest::LoadScript("wait 400\npixels " + snapshot + "\nwait 100000\n");
    G.OptionsFromGame = 1;
    std::vector<std::string> lines;
    if (c.meanieField) lines.push_back("3");
    lines.push_back(c.typed);
    if (c.message != kNone) lines.push_back("9");
    if (!c.meanieField) lines.push_back("8");
    TypeLines(lines);
    ASSERT_TRUE(RunSignIn());

    int value = c.meanieField ? G.MeanieSpeed : G.GameSpeed;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ((c.meanieField ? G.MeanieSpeedText : G.GameSpeedText).view(),
              c.shown);
    if (!c.meanieField) {
      EXPECT_EQ(G.ChosenGameSpeed, c.value);
    }
    EXPECT_EQ(flowtest::ToneCount(kErrorHz), c.message == kNone ? 0 : 1);
    if (c.message == kNone) continue;

    // The message stood in yellow on the panel; compare it with each text.
    flowtest::Screen seen = flowtest::ReadPgm(snapshot);
    ASSERT_FALSE(seen.empty());
    int y = c.meanieField ? 156 : 129;
    std::string expected =
        c.message == kTooSmall ? "Number to Small" : "Enter a Number";
    SetFillStyle(kSolidFill, 1);
    Bar(385, y, 510, y + 10);
    DrawShadowText(385, y, 1, 14, kDefaultFont, 1, expected);
    EXPECT_EQ(flowtest::Count(seen, 385, y, 510, y + 8, 14),
              flowtest::Count(flowtest::CopyScreen(), 385, y, 510, y + 8, 14));
  }
}

TEST_F(SignInTest, SpeedPanelAsksOnlyTheSpeedsAndPutsTheScreenBack) {
  flowtest::PaintField();
  flowtest::Screen before = flowtest::CopyScreen();
  G.OptionsFromGame = 1;
  G.PlayerName = "Zed";
  G.MinefieldOn = G.MinefieldChosen = 1;
  TypeLines({"12", "34"});
  ASSERT_TRUE(RunSignIn());
  EXPECT_EQ(G.GameSpeed, 12);
  EXPECT_EQ(G.MeanieSpeed, 34);
  EXPECT_EQ(G.PlayerName.view(), "Zed");
  EXPECT_EQ(G.MinefieldOn, 1);
  EXPECT_EQ(G.MinefieldChosen, 1);
  EXPECT_TRUE(flowtest::CopyScreen() == before);
}

// ---- The full form ----

TEST_F(SignInTest, MinefieldAnswersTakeTheFirstCharacterUpperCased) {
  struct Case {
    const char* typed;
    bool valid;
    int on;  // after the answer, or after the fallback "n"
  } cases[] = {
      {"y", true, 1},      {"Y", true, 1},   {"yes", true, 1},
      {"Yellow", true, 1}, {"n", true, 0},   {"No way", true, 0},
      {"", false, 0},      {" y", false, 0}, {"x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    SetUp();
    std::vector<std::string> lines = {"Ann", "5", "6", c.typed};
    if (!c.valid) lines.push_back("n");
    TypeLines(lines);
    ASSERT_TRUE(RunSignIn());
    EXPECT_EQ(G.MinefieldOn, c.on);
    EXPECT_EQ(G.MinefieldChosen, c.on);
    EXPECT_EQ(G.LastKey, c.on ? 'Y' : 'N');
    EXPECT_EQ(flowtest::ToneCount(kErrorHz), c.valid ? 0 : 1);
    EXPECT_EQ(G.PlayerName.view(), "Ann");
    EXPECT_EQ(G.GameSpeed, 5);
    EXPECT_EQ(G.MeanieSpeed, 6);
  }
}

TEST_F(SignInTest, TheFormWaitsUntilEveryFieldIsAnswered) {
  TypeLines({"Ann", "5", "6"});  // no minefield answer yet
  EXPECT_FALSE(RunSignIn());
}

// ---- The line editor ----

TEST_F(SignInTest, LineEditorKeysShapeTheName) {
  const std::string many(127, 'a');
  struct Case {
    const char* intent;
    std::vector<std::pair<bool, uint8_t>> keys;  // (extended, code)
    std::string name;
  } cases[] = {
      {"Backspace takes the last character off",
       {{0, 'A'}, {0, 'b'}, {0, 'c'}, {0, 8}},
       "Ab"},
      {"Backspace on an empty line does nothing", {{0, 8}, {0, 'Q'}}, "Q"},
      {"Esc takes the whole line off",
       {{0, 'x'}, {0, 'y'}, {0, 27}, {0, 'Q'}},
       "Q"},
      {"an extended key is skipped with its scan code (Up is 'H')",
       {{0, 'A'}, {1, 72}, {0, 'B'}},
       "AB"},
      {"other control keys are ignored",
       {{0, 'A'}, {0, 9}, {0, 1}, {0, 'B'}},
       "AB"},
      {"bytes above 126 are kept as typed",
       {{0, 0xE9}, {0, 't'}, {0, 0x7F}},
       "\xE9t\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    SetUp();
    for (auto [extended, code] : c.keys) {
      if (extended) {
        PcHeadlessPushExtended(code);
      } else {
        PcHeadlessPushKey(code);
      }
    }
    PcHeadlessPushKey(kKeyEnter);
    TypeLines({"5", "6", "n"});
    ASSERT_TRUE(RunSignIn());
    EXPECT_EQ(G.PlayerName.view(), c.name);
    // The echo stays on the form: one cell per character kept, from the
    // field's cell (48, 6) on, and nothing in the cell after them.
    for (std::size_t i = 0; i < c.name.size(); ++i) {
      EXPECT_GT(EchoPixels(48 + static_cast<int>(i), 6), 0) << i;
    }
    EXPECT_EQ(EchoPixels(48 + static_cast<int>(c.name.size()), 6), 0);
  }
}

TEST_F(SignInTest, ALineHoldsAtMost126CharactersAndANameKeeps30) {
  // 127 typed, the last ignored: 126 Backspaces empty the line again.
  PcHeadlessType(std::string(127, 'a'));
  for (int i = 0; i < 126; ++i) PcHeadlessPushKey(kKeyBackspace);
  PcHeadlessType("Bob");
  PcHeadlessPushKey(kKeyEnter);
  TypeLines({"5", "6", "n"});
  ASSERT_TRUE(RunSignIn());
  EXPECT_EQ(G.PlayerName.view(), "Bob");

  SetUp();
  TypeLines({"123456789012345678901234567890ABCDE", "5", "6", "n"});
  ASSERT_TRUE(RunSignIn());
  EXPECT_EQ(G.PlayerName.view(), "123456789012345678901234567890");
}

// ---- Error messages ----

TEST_F(SignInTest, AnErrorSoundsShowsAndIsErasedInThePanelsFaceColour) {
  struct Case {
    uint8_t fromGame;
    int face;
  } cases[] = {{1, 1}, {0, 4}};  // blue on the speed panel, red on the form
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    SetUp();
    SetFillStyle(kSolidFill, 2);
    Bar(0, 0, 639, 349);
    G.OptionsFromGame = c.fromGame;
    G.SoundOff = 1;  // the tone sounds all the same
    uint64_t start = PcMicros();
    ShowFieldError(400, 101, "Enter a Number");
    EXPECT_EQ(PcMicros() - start, 800000u);
    const auto& log = PcHeadlessSoundLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].hz, kErrorHz);
    EXPECT_EQ(log[1].hz, 0);
    EXPECT_EQ(log[1].micros - log[0].micros, 300000u);
    // The bar covers x .. x + 8 * 14, y .. y + 10, and no further.
    flowtest::Screen s = flowtest::CopyScreen();
    EXPECT_EQ(flowtest::Count(s, 400, 101, 512, 111, c.face), 113 * 11);
    EXPECT_EQ(flowtest::Count(s, 399, 100, 513, 112, c.face), 113 * 11);
  }
}

// A refused answer longer than its field leaves nothing behind: when the
// field is asked again the screen is exactly as it was when the field was
// first asked (the echo past the field's bar is taken off with the rest).
TEST_F(SignInTest, ARefusedAnswerLeavesNothingOnTheForm) {
  const struct {
    const char* intent;
    uint8_t fromGame;
    std::vector<std::string> before;  // the answers that lead to the field
    std::string refused;
  } cases[] = {
      {"game speed 'abc' on the form", 0, {"Ann"}, "abc"},
      {"meanie speed '5 and more' on the form", 0, {"Ann", "5"}, "5 and more"},
      {"minefield 'maybe' on the form", 0, {"Ann", "5", "8"}, "maybe"},
      {"game speed 'abc' on the speed panel", 1, {}, "abc"},
      {"meanie speed 'xyz' on the speed panel", 1, {"5"}, "xyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    // The run ends where the field waits for its (first or next) answer.
    SetUp();
    G.OptionsFromGame = c.fromGame;
    TypeLines(c.before);
    ASSERT_FALSE(RunSignIn());
    const flowtest::Screen asked = flowtest::CopyScreen();

    SetUp();
    G.OptionsFromGame = c.fromGame;
    TypeLines(c.before);
    TypeLines({c.refused});
    ASSERT_FALSE(RunSignIn());
    ASSERT_EQ(flowtest::ToneCount(kErrorHz), 1) << "the answer was refused";
    const flowtest::Screen askedAgain = flowtest::CopyScreen();
    int differ = 0, firstX = -1, firstY = -1;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      if (asked[i] != askedAgain[i] && differ++ == 0) {
        firstX = static_cast<int>(i % kScreenWidth);
        firstY = static_cast<int>(i / kScreenWidth);
      }
    }
    EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
  }
}

}  // namespace
