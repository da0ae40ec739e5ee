// Text placement the screens are laid out for: the 8 x 8 font and its
// quarter turn, the font-5 request, and the triplex metrics of the status
// bar, the menus and the title.
#include <string>

#include "assets/fonts.h"
#include "graph_fixture.h"

namespace {

class TextTest : public GraphTest {
 protected:
  // Ink of a text drawn with its shadow like the screens draw it: shadow in
  // colour 1 here so both can be measured.
  static void Shadowed(int x, int y, int shadow, int font, int size,
                       const std::string& text) {
    SetTextStyle(font, kHorizDir, size);
    SetColor(1);
    OutTextXY(x + 2 * shadow, y + shadow, text);
    SetColor(15);
    OutTextXY(x, y, text);
  }
  static Box Both() {
    Box a = Ink(15), b = Ink(1);
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
            std::max(a.y2, b.y2)};
  }
};

TEST_F(TextTest, BitmapCellsAreEightBySizeAndOnlyInkIsDrawn) {
  for (int size : {1, 2, 3}) {
    SCOPED_TRACE(size);
    SetFillStyle(kSolidFill, 4);
    Bar(0, 0, 639, 349);
    SetTextStyle(kDefaultFont, kHorizDir, size);
    SetColor(15);
    OutTextXY(100, 50, "Wg");
    EXPECT_EQ(TextWidth("Wg"), 16 * size);
    Box ink = Ink(15);
    EXPECT_GE(ink.x1, 100);
    EXPECT_LT(ink.x2, 100 + 16 * size);
    EXPECT_EQ(ink.y1, 50);                 // capitals start on row 0
    EXPECT_EQ(ink.y2, 50 + 8 * size - 1);  // the descender fills row 7
    EXPECT_EQ(Count(15) + Count(4), kScreenWidth * kScreenHeight);
  }
  // Size n is size 1 with every pixel an n x n block.
  ClearViewPort();
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  OutTextXY(0, 0, "Aq7");
  auto small = Snapshot();
  SetTextStyle(kDefaultFont, kHorizDir, 3);
  OutTextXY(0, 100, "Aq7");
  int wrong = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 72; ++x) {
      wrong += At(x, 100 + y) != small[(y / 3) * kScreenWidth + x / 3];
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Baseline on row 6, descenders in row 7, and a box for codes outside
// 32..126.
TEST_F(TextTest, BitmapGlyphRowsAndTheBoxForOtherCodes) {
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetColor(15);
  struct Case {
    const char* text;
    int top, bottom;
  } cases[] = {{"H", 0, 6}, {"x", 2, 6}, {"p", 2, 7}, {"0", 0, 6}, {"_", 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClearViewPort();
    OutTextXY(8, 16, c.text);
    Box ink = Ink(15);
    EXPECT_EQ(ink.y1 - 16, c.top);
    EXPECT_EQ(ink.y2 - 16, c.bottom);
  }
  for (char code : {'\x01', '\x7f', '\xe9'}) {
    ClearViewPort();
    OutTextXY(8, 16, std::string(1, code));
    Box ink = Ink(15);
    EXPECT_EQ(ink.y2 - ink.y1, 6) << int(code);
    EXPECT_EQ(At(ink.x1, ink.y1 + 3), 15);     // hollow box: sides set,
    EXPECT_EQ(At(ink.x1 + 3, ink.y1 + 3), 0);  // middle clear
  }
}

// Reading upwards: the exact quarter turn of the horizontal text, standing
// on rows y .. y + 8 len - 1 and columns x - 8 .. x - 1.
TEST_F(TextTest, BitmapVerticalIsTheHorizontalTurnedCounterClockwise) {
  const std::string text = "Press ESC to Quit";
  const int len = static_cast<int>(text.size());
  SetColor(15);
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  OutTextXY(0, 0, text);
  auto flat = Snapshot();
  ClearViewPort();
  SetTextStyle(kDefaultFont, kVertDir, 1);
  OutTextXY(638, 110, text);
  Box ink = Ink(15);
  EXPECT_GE(ink.x1, 630);
  EXPECT_LE(ink.x2, 637);
  EXPECT_GE(ink.y1, 110);
  EXPECT_LE(ink.y2, 110 + 8 * len - 1);
  int wrong = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8 * len; ++c) {
      wrong += At(630 + r, 110 + 8 * len - 1 - c) != flat[r * kScreenWidth + c];
    }
  }
  EXPECT_EQ(wrong, 0);
  // The right-margin copy at x = 640 ends on the last column.
  ClearViewPort();
  OutTextXY(640, 110, text);
  EXPECT_EQ(Ink(15).x2, 639);
}

// Font 5 has no font behind it: the 8 x 8 font at size 1 whatever the size,
// in the direction asked for. Other unknown fonts do the same.
TEST_F(TextTest, ScriptFontRequestDrawsTheBitmapFontAtSizeOne) {
  SetColor(15);
  for (int dir : {kHorizDir, kVertDir}) {
    SetTextStyle(kDefaultFont, dir, 1);
    ClearViewPort();
    OutTextXY(100, 100, "LIVES : 6");
    auto want = Snapshot();
    for (int font : {static_cast<int>(kScriptFont), 7}) {
      SCOPED_TRACE(testing::Message() << "dir " << dir << " font " << font);
      SetTextStyle(font, dir, 8);
      EXPECT_EQ(TextWidth("LIVES : 6"), 72);
      ClearViewPort();
      OutTextXY(100, 100, "LIVES : 6");
      EXPECT_EQ(Snapshot(), want);
    }
  }
  SetTextStyle(kScriptFont, kVertDir, 5);
  TextSettings settings = GetTextSettings();
  EXPECT_EQ(settings.font, kScriptFont);
  EXPECT_EQ(settings.size, 5);
}

// Digits at size 1 stand on rows y + 6 .. y + 17, so each status bar box
// covers its number and the number's shadow.
TEST_F(TextTest, TriplexStatusNumbersFitTheirRedrawBoxes) {
  Shadowed(560, 0, 2, kTriplexFont, 1, "0123456789");
  Box digits = Ink(15);
  EXPECT_EQ(digits.y1, 6);
  EXPECT_EQ(digits.y2, 17);
  struct Case {
    int x, y;
    const char* text;
    Box box;
    const char* intent;
  } cases[] = {
      {562, 0, "888888", {555, 4, 640, 20}, "score"},
      {380, 0, "888888", {370, 4, 470, 20}, "high score"},
      {490, 330, "85", {480, 336, 517, 350}, "percentage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ClearViewPort();
    Shadowed(c.x, c.y, 2, kTriplexFont, 1, c.text);
    Box both = Both();
    EXPECT_GE(both.x1, c.box.x1);
    EXPECT_GE(both.y1, c.box.y1);
    EXPECT_LE(both.x2, c.box.x2);
    EXPECT_LE(both.y2, c.box.y2);
  }
}

TEST_F(TextTest, TriplexLabelsMenusAndTitleLineUp) {
  // Status bar labels, shadow included, end before the numbers.
  Shadowed(240, 0, 2, kTriplexFont, 1, "HIGH SCORE :");
  EXPECT_LT(Both().x2, 370);
  ClearViewPort();
  Shadowed(480, 0, 2, kTriplexFont, 1, "SCORE :");
  EXPECT_LT(Both().x2, 555);
  // Size 2: the middle of a capital is 13 rows down, at the arrow's tip.
  ClearViewPort();
  Shadowed(190, 200, 0, kTriplexFont, 2, "BEGIN");
  Box caps = Ink(15);
  EXPECT_NEAR((caps.y1 + caps.y2) / 2.0, 213, 1.0);
  // The title word on the top panel is centred on x = 325.
  ClearViewPort();
  Shadowed(205, 13, 0, kTriplexFont, 7, "TRAXEL");
  Box title = Ink(15);
  EXPECT_NEAR((title.x1 + title.x2) / 2.0, 325, 8.0);
  EXPECT_GE(title.y1, 13);
  EXPECT_LE(title.y2, 85);  // inside the panel face (10..90)
}

// Sizes 1..10 scale by 3/5, 2/3, 3/4, 1, 4/3, 5/3, 2, 5/2, 3, 4 (on top of
// the global 0.93): a capital's height and a text's width in font units
// follow the table, to within the rounding of each point and advance.
TEST_F(TextTest, StrokedSizesFollowTheClassicTable) {
  const double kScale[10] = {0.6,     2.0 / 3, 0.75, 1, 4.0 / 3,
                             5.0 / 3, 2,       2.5,  3, 4};
  const std::string text = "HIGH SCORE";
  int units = 0;
  for (char ch : text) {
    const StrokedGlyph& g = kTriplexStroked.glyphs[ch - kStrokedFirstCode];
    units += g.right - g.left;
  }
  SetColor(15);
  for (int size = 1; size <= 10; ++size) {
    SCOPED_TRACE(size);
    const double scale = 0.93 * kScale[size - 1];
    SetTextStyle(kTriplexFont, kHorizDir, size);
    const int width = TextWidth(text);
    EXPECT_LE(width, units * scale);
    EXPECT_GT(width, units * scale - text.size());
    ClearViewPort();
    OutTextXY(10, 10, "H");  // stands from y = -12 to 9 in font units
    EXPECT_NEAR(Ink(15).y2 - Ink(15).y1, 21 * scale, 1.0);
  }
  // Out-of-range sizes count as the nearest end of the table.
  SetTextStyle(kTriplexFont, kHorizDir, 10);
  const int ten = TextWidth(text);
  SetTextStyle(kTriplexFont, kHorizDir, 99);
  EXPECT_EQ(TextWidth(text), ten);
  SetTextStyle(kTriplexFont, kHorizDir, 1);
  const int one = TextWidth(text);
  SetTextStyle(kTriplexFont, kHorizDir, 0);
  EXPECT_EQ(TextWidth(text), one);
}

// Vertical stroked text reads upwards: glyph tops on column x, the text on
// rows y .. y + width with its first character at the bottom.
TEST_F(TextTest, StrokedVerticalStandsRightOfAndBelowItsStart) {
  SetColor(14);
  SetTextStyle(kTriplexFont, kVertDir, 1);
  const int width = TextWidth("1000 BONUS");
  OutTextXY(120, 100, "1000 BONUS");
  Box ink = Ink(14);
  EXPECT_EQ(ink.x1, 120 + 6);  // as digits stand 6 rows below y
  EXPECT_EQ(ink.x2, 120 + 17);
  EXPECT_GE(ink.y1, 100);
  EXPECT_LE(ink.y2, 100 + width);
  // The first character, "1", is the bottom one: a lone "1" drawn at the
  // bottom of that span lies wholly on the text's own pixels.
  const auto full = Snapshot();
  auto coveredBy = [&](int y) {
    ClearViewPort();
    OutTextXY(120, y, "1");
    int outside = 0;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
      outside += Vram()[i] == 14 && full[i] != 14;
    }
    return outside == 0;
  };
  EXPECT_TRUE(coveredBy(100 + width - TextWidth("1")));
  EXPECT_FALSE(coveredBy(100));
}

TEST_F(TextTest, TextIgnoresTheWriteModeAndTheViewportShiftsIt) {
  SetWriteMode(kXorPut);
  SetColor(15);
  for (int font : {kDefaultFont, kTriplexFont}) {
    SCOPED_TRACE(font);
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
    ClearViewPort();
    SetTextStyle(font, kHorizDir, 1);
    OutTextXY(20, 20, "AB");
    const int once = Count(15);
    OutTextXY(20, 20, "AB");  // copy mode: drawn again, not erased
    EXPECT_EQ(Count(15), once);
    EXPECT_GT(once, 10);
    Box here = Ink(15);
    ClearViewPort();
    SetViewPort(100, 50, GetMaxX(), GetMaxY(), false);
    OutTextXY(20, 20, "AB");
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
    Box there = Ink(15);
    EXPECT_EQ(there.x1, here.x1 + 100);
    EXPECT_EQ(there.y1, here.y1 + 50);
  }
}

TEST_F(TextTest, EveryStrokedFontIsThereAndDrawsItsOwnShapes) {
  SetColor(15);
  std::vector<std::vector<uint8_t>> seen;
  for (int font : {kTriplexFont, kSmallFont, kSansSerifFont, kGothicFont}) {
    SCOPED_TRACE(font);
    SetTextStyle(font, kHorizDir, 4);
    ClearViewPort();
    OutTextXY(10, 10, "Agq*");  // small and sans-serif differ in '*'
    EXPECT_GT(Count(15), 50);
    EXPECT_GT(TextWidth("Agq*"), 30);
    for (const auto& other : seen) EXPECT_NE(Snapshot(), other);
    seen.push_back(Snapshot());
  }
  // A code the fonts lack draws a box rather than nothing.
  SetTextStyle(kTriplexFont, kHorizDir, 4);
  ClearViewPort();
  OutTextXY(10, 10, std::string(1, '\x05'));
  EXPECT_GT(Count(15), 40);
}

}  // namespace

namespace {

// Every glyph of every stroked font is wider than nothing and keeps its ink
// within its bounds, so no character is drawn onto the next one.
TEST(StrokedTables, EveryGlyphHoldsItsInkWithinItsWidth) {
  const struct {
    const char* name;
    const StrokedFont* font;
  } fonts[] = {{"triplex", &kTriplexStroked},
               {"small", &kSmallStroked},
               {"sansserif", &kSansSerifStroked},
               {"gothic", &kGothicStroked}};
  for (const auto& f : fonts) {
    for (int i = 0; i < kStrokedGlyphCount; ++i) {
      SCOPED_TRACE(std::string(f.name) + " code " +
                   std::to_string(kStrokedFirstCode + i));
      const StrokedGlyph& g = f.font->glyphs[i];
      EXPECT_LT(g.left, g.right);
      for (int k = 0; k < g.count; ++k) {
        const int x = f.font->points[2 * (g.first + k)];
        if (x == kPenUp) continue;
        EXPECT_GE(x, g.left);
        EXPECT_LE(x, g.right);
      }
    }
  }
}

// The triplex J came with no width and was drawn over the letter after it
// (" GOOD JOB" read "GOOD OB" with a hook): four Js stand side by side.
TEST_F(TextTest, FourJsAreFourJsWide) {
  SetColor(15);
  for (int size : {1, 2, 4}) {
    SCOPED_TRACE(size);
    SetTextStyle(kTriplexFont, kHorizDir, size);
    const int one = TextWidth("J");
    EXPECT_GE(one, TextWidth("I"));
    EXPECT_EQ(TextWidth("JJJJ"), 4 * one);
    ClearViewPort();
    OutTextXY(20, 50, "J");
    const Box single = Ink(15);
    const int singleInk = Count(15);
    EXPECT_LT(single.x2 - single.x1, one);  // its strokes fit its advance
    ClearViewPort();
    OutTextXY(20, 50, "JJJJ");
    const Box four = Ink(15);
    EXPECT_EQ(four.x1, single.x1);
    EXPECT_EQ(four.x2 - four.x1, 3 * one + single.x2 - single.x1);
    EXPECT_EQ(Count(15), 4 * singleInk);  // no two Js share a pixel
  }
}

}  // namespace
