// The drawing helpers: the pixel probe against GetPixel, shadowed text, the
// raised panel's bevel, the patterned background and the message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "assets/images.h"
#include "core/state.h"
#include "display/graph.h"
#include "display/probe.h"
#include "platform/platform.h"
#include "support/game_fixture.h"
#include "support/video.h"
#include "widgets/widgets.h"

// ---- A nothrow allocation that can be made to fail ----
// Message boxes take their buffer with new (std::nothrow); this test binary
// replaces that form so a test can refuse the next one.
namespace {
// Draws through the graphics helpers into video memory and compares the pixels with a picture
// worked out in the test or copied beforehand. CopyScreen takes the copies and ScatterColours
// supplies a busy background on which a stray or unrestored pixel shows up. Plain backgrounds use
// a colour that the tested drawing does not itself produce. The flag below links the replaced
// allocation function to the test of a message box that gets no memory: the test raises it, and
// the next nothrow array allocation lowers it and fails.
bool failNextNothrowArray = false;
}

// The replacement holds for the whole test binary, so the refusal works once: the flag is lowered
// before null is returned, and later allocations succeed again. The lowered flag also tells the
// test that an allocation was really attempted.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (failNextNothrowArray) {
    failNextNothrowArray = false;
    return nullptr;
  }
  // The function is noexcept, so a bad_alloc leaving it would end the program. It becomes null
  // instead, which is what callers of the nothrow form expect.
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using Screen = std::vector<uint8_t>;

// Returns a separate copy, one byte per pixel and row after row, so pixel (x, y) is at y *
// kScreenWidth + x and later drawing does not change it.
Screen CopyScreen() {
  const uint8_t* v = PcVideoMemory();
  return {v, v + kScreenWidth * kScreenHeight};
}

// Every pixel a colour from a fixed pseudo-random sequence.
void ScatterColours() {
  // The fixed seed gives the same picture on every run, so failures repeat. The arithmetic wraps
  // at 32 bits by design. The colour comes from bits 16 to 19, because the low bits of such a
  // generator repeat after a few steps; the first step gives 3554416254 and so colour 12.
  uint32_t seed = 12345;
  Screen v(kScreenWidth * kScreenHeight);
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>((seed >> 16) & 15);
  }
  LoadScreen(v);
}

class DrawTest : public GameTest {};

// ---- ProbePixel ----

TEST_F(DrawTest, ProbeReadsWhatGetPixelReads) {
  ScatterColours();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(ProbePixel(x, y), GetPixel(x, y)) << x << "," << y;
  // A pixel drawn after the first comparison must show too, so the probe has to read the current
  // screen. Both corners of a bar are inclusive, which makes this one a single pixel.
  SetFillStyle(kSolidFill, 13);
  Bar(10, 10, 10, 10);
  EXPECT_EQ(ProbePixel(10, 10), 13);
}

TEST_F(DrawTest, ProbeOffTheScreenIsBlack) {
  // The whole screen is red, so a probe that skipped its range check would tend to find 4. Read as
  // a plain offset, (640, 0) would be the first pixel of row 1.
  SetFillStyle(kSolidFill, 4);
  Bar(0, 0, 639, 349);
  const int points[][2] = {{-1, 0},  {640, 0},     {0, -1},
                           {0, 350}, {-4, 351},    {639, -1},
                           {700, 5}, {-32768, 10}, {10, 32767}};
  for (const auto& p : points)
    EXPECT_EQ(ProbePixel(p[0], p[1]), 0) << p[0] << "," << p[1];
  // The last column and row still belong to the screen.
  EXPECT_EQ(ProbePixel(639, 349), 4);
}

TEST_F(DrawTest, ProbeSeesAMineXoredOnRed) {
  SetFillStyle(kSolidFill, 4);
  Bar(0, 0, 100, 100);
  // XOR combines the image's colours with the red (4) below: light green 10 gives 14, red 4 gives
  // 0, and the image's 0 leaves 4.
  PutImage(20, 30, MineImage, kPutXor);
  EXPECT_EQ(ProbePixel(20 + 10, 30 + 1), 14) << "light green over red";
  EXPECT_EQ(ProbePixel(20 + 8, 30 + 0), 0) << "red over red";
  EXPECT_EQ(ProbePixel(20 + 0, 30 + 0), 4) << "transparent corner";
}

// ---- DrawShadowText ----

TEST_F(DrawTest, ShadowTextLiesTwiceAsFarRightAsDown) {
  // The requested font and size may differ from what is drawn, so the mask columns hold the real
  // ones. The expected picture is built from those.
  struct {
    const char* intent;
    int shadow, font, size;
    int maskFont, maskSize;  // how the glyphs are really drawn
  } cases[] = {
      {"font request 5 draws 8 x 8 at size 1", 2, kScriptFont, 5, kDefaultFont,
       1},
      {"no shadow: black under the text only", 0, kScriptFont, 8, kDefaultFont,
       1},
      {"stroked text, as the farewell title", 4, kTriplexFont, 6, kTriplexFont,
       6},
  };
  const std::string text = "T R A X E L";
  for (const auto& c : cases) {
    // The glyph mask: the text alone in white at (0, 0) on black.
    SetFillStyle(kSolidFill, 0);
    Bar(0, 0, 639, 349);
    SetTextStyle(c.maskFont, kHorizDir, c.maskSize);
    SetColor(15);
    OutTextXY(0, 0, text);
    const Screen mask = CopyScreen();
    // Answers false outside the screen, so the shifted lookups below may go negative without
    // reading outside the mask.
    auto inMask = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight &&
             mask[y * kScreenWidth + x] == 15;
    };

    SetFillStyle(kSolidFill, 9);
    Bar(0, 0, 639, 349);
    const int x0 = 40, y0 = 60;
    DrawShadowText(x0, y0, c.shadow, 14, c.font, c.size, text);
    EXPECT_EQ(GetColor(), 14) << c.intent;
    int wrong = 0, lit = 0, shade = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 600; ++x) {
        int want = 9;
        // The text is tested first because it lies over its shadow. With shadow 2, mask pixel (0,
        // 0) is text at (40, 60) and shadow at (44, 62).
        if (inMask(x - x0, y - y0)) {
          want = 14;
        } else if (inMask(x - x0 - 2 * c.shadow, y - y0 - c.shadow)) {
          want = 0;
        }
        lit += want == 14;
        shade += want == 0;
        wrong += GetPixel(x, y) != want;
      }
    }
    // Without this an empty mask would match an untouched background and the case would pass with
    // nothing drawn.
    EXPECT_GT(lit, 30) << c.intent;
    EXPECT_EQ(shade > 0, c.shadow > 0) << c.intent;
    EXPECT_EQ(wrong, 0) << c.intent;
  }
}

// ---- DrawPanel ----

TEST_F(DrawTest, PanelBevelSplitsOnTheDiagonals) {
  // Colour 9 is not used by the panel, so any of it left inside the outline would fail the colour
  // set below.
  SetFillStyle(kSolidFill, 9);
  Bar(0, 0, 639, 349);
  const Screen before = CopyScreen();
  DrawPanel(100, 100, 200, 150, 4);

  // Face, outlines, the four bevel sides.
  for (int y = 101; y <= 149; ++y)
    for (int x = 101; x <= 199; ++x) ASSERT_EQ(GetPixel(x, y), 4);
  for (int x = 95; x <= 205; ++x) {
    EXPECT_EQ(GetPixel(x, 96), 0);
    EXPECT_EQ(GetPixel(x, 154), 0);
  }
  for (int y = 96; y <= 154; ++y) {
    EXPECT_EQ(GetPixel(95, y), 0);
    EXPECT_EQ(GetPixel(205, y), 0);
  }
  // The bevel is light grey (7) at the top and left and dark grey (8) at the bottom and right. The
  // corner probes sit on either side of each diagonal, where a slip of one pixel would swap the
  // two.
  const struct {
    int x, y, colour;
    const char* where;
  } probes[] = {
      {150, 98, 7, "top"},
      {97, 125, 7, "left"},
      {150, 152, 8, "bottom"},
      {202, 125, 8, "right"},
      {201, 97, 7, "top-right corner, above its diagonal"},
      {204, 99, 8, "top-right corner, below its diagonal"},
      {96, 151, 7, "bottom-left corner, above its diagonal"},
      {99, 153, 8, "bottom-left corner, below its diagonal"},
      {100, 100, 0, "inner corner"},
      {95, 96, 0, "top-left diagonal end"},
      {205, 154, 0, "bottom-right diagonal end"},
      {97, 97, 7, "top-left corner, grey both sides"},
      {204, 151, 8, "bottom-right corner, right of its diagonal"},
      {202, 153, 8, "bottom-right corner, left of its diagonal"},
  };
  for (const auto& p : probes)
    EXPECT_EQ(GetPixel(p.x, p.y), p.colour) << p.where;

  // The white frame is gone everywhere; nothing outside was touched.
  std::set<int> colours;
  int changedOutside = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= 95 && x <= 205 && y >= 96 && y <= 154;
      if (inside) {
        colours.insert(GetPixel(x, y));
      } else {
        changedOutside += GetPixel(x, y) != before[y * kScreenWidth + x];
      }
    }
  }
  // The sets must be equal, so this fails both when a fifth colour such as white 15 remains and
  // when one of the four is absent.
  EXPECT_EQ(colours, (std::set<int>{0, 4, 7, 8}));
  EXPECT_EQ(changedOutside, 0);

  // What it leaves behind: colour 0, solid light grey fill, thin lines.
  EXPECT_EQ(GetColor(), 0);
  // No fill style is set before this bar, so its colour shows the style the panel left. The line
  // after it does the same for thickness: a thick line would also colour rows 319 and 321.
  Bar(300, 300, 301, 301);
  EXPECT_EQ(GetPixel(300, 300), 7);
  SetColor(15);
  Line(300, 320, 340, 320);
  EXPECT_EQ(GetPixel(320, 320), 15);
  EXPECT_EQ(GetPixel(320, 319), 9);
  EXPECT_EQ(GetPixel(320, 321), 9);
}

// ---- FillBackground ----

TEST_F(DrawTest, BackgroundIsThePatternBlueOnBlack) {
  ScatterColours();
  FillBackground();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Rows 0, 2, 4, 6 of a cell: pixels 1, 4, 5; rows 1, 3, 5, 7: 2, 3, 6, 7.
      const int p = x % 8;
      // Only the parity of the row matters, and columns repeat every 8. At x = 12, p is 4: blue on
      // row 2, black on row 3.
      const bool set = (y % 2 == 0) ? (p == 1 || p == 4 || p == 5)
                                    : (p == 2 || p == 3 || p == 6 || p == 7);
      ASSERT_EQ(GetPixel(x, y), set ? 1 : 0) << x << "," << y;
    }
  }
}

// ---- Message boxes ----

TEST_F(DrawTest, MessageBoxPutsTheScreenBackExactly) {
  ScatterColours();
  const Screen before = CopyScreen();
  const struct {
    // The saved area reaches 5 pixels beyond the box on each side. The second box therefore starts
    // saving at (0, 0) and the third ends at (639, 349), the outermost pixels that can be saved.
    int x1, y1, x2, y2;
  } boxes[] = {{270, 145, 380, 160}, {5, 5, 100, 40}, {500, 300, 634, 344}};
  for (const auto& b : boxes) {
    OpenMessageBox(b.x1, b.y1, b.x2, b.y2, 1);
    EXPECT_EQ(GetPixel(b.x1 + 2, b.y1 + 2), 1);
    EXPECT_EQ(GetPixel(b.x1 - 5, b.y1 - 4), 0) << "bevel outline";
    EXPECT_TRUE(MessageBoxHeld());
    EXPECT_EQ(MessageBoxSaveSize(),
              ImageSize(b.x1 - 5, b.y1 - 5, b.x2 + 5, b.y2 + 5));
    // Closing is given only the top-left corner; the extent must come from what opening saved.
    CloseMessageBox(b.x1, b.y1);
    EXPECT_FALSE(MessageBoxHeld()) << "given back at once";
    EXPECT_TRUE(CopyScreen() == before) << b.x1 << "," << b.y1;
  }
}

TEST_F(DrawTest, MessageBoxWithoutMemoryIsSkipped) {
  ScatterColours();
  const Screen before = CopyScreen();
  failNextNothrowArray = true;
  OpenMessageBox(270, 145, 380, 160, 1);
  EXPECT_FALSE(failNextNothrowArray) << "the box asked for its buffer";
  EXPECT_FALSE(MessageBoxHeld());
  EXPECT_TRUE(CopyScreen() == before) << "nothing drawn";
  // Closing after a refused opening must be harmless, since a caller pairs the two calls without
  // knowing that the box was skipped.
  CloseMessageBox(270, 145);
  EXPECT_TRUE(CopyScreen() == before) << "and nothing put back";
}

}  // namespace
