// Circles (aspect-corrected ellipses), pictures with their clipping rules,
// pixels, the palette and the state InitGraph starts from.
#include <vector>

#include "graph_fixture.h"

namespace {

// Draws through the graphics calls, then judges the result by reading video memory and the palette
// registers directly. Drawing calls take viewport coordinates while At, Count and Ink take screen
// coordinates, so expected positions shift once a test sets a viewport. Each test begins with the
// fixture's InitGraph. Colour, fill style, viewport and palette then carry over from call to call,
// which makes the order of calls within a test matter.
class ShapesTest : public GraphTest {};

TEST_F(ShapesTest, CircleRadiiAreAspectCorrectedAndTheOutlineIsTight) {
  struct Case {
    // The expected heights fit radius * 0.775 rounded to nearest: 87 gives 67.4, so 67, and 10
    // gives 7.75, so 8.
    int radius, yRadius;
  } cases[] = {{1, 1}, {3, 2}, {10, 8}, {80, 62}, {87, 67}, {200, 155}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    ClearViewPort();
    SetColor(7);
    Circle(320, 175, c.radius);
    Box ink = Ink(7);
    EXPECT_EQ(ink.x1, 320 - c.radius);
    EXPECT_EQ(ink.x2, 320 + c.radius);
    EXPECT_EQ(ink.y1, 175 - c.yRadius);
    EXPECT_EQ(ink.y2, 175 + c.yRadius);
    EXPECT_EQ(At(320 - c.radius, 175), 7);
    EXPECT_EQ(At(320, 175 + c.yRadius), 7);
    // A radius of 1 leaves at most the centre pixel inside the outline, too little for the fill
    // checks.
    if (c.radius < 3) continue;
    // Filling the inside stays inside.
    SetFillStyle(kSolidFill, 8);
    // The fill stops only at colour 7, so a gap in the outline would let it run out to the corner
    // (0, 0).
    FloodFill(320, 175, 7);
    EXPECT_EQ(At(320, 175), 8);
    EXPECT_EQ(At(0, 0), 0);
    Box fill = Ink(8);
    EXPECT_GT(fill.x1, ink.x1);
    EXPECT_LT(fill.y2, ink.y2);
  }
}

// The calibration clock: the sweep tips (70 across, 54 up and down from the
// centre) lie inside the dial, and the dial's fill keeps off the case.
TEST_F(ShapesTest, CalibrationClockFaceHoldsItsFills) {
  SetColor(7);
  Circle(325, 160, 87);
  SetFillStyle(kSolidFill, 8);
  FloodFill(300, 170, 7);
  SetFillStyle(kSolidFill, 15);
  SetColor(4);
  // The dial goes over the finished grey fill. The second flood is bounded by colour 4 alone, so
  // it replaces the grey inside the dial and leaves the ring outside it.
  Circle(325, 160, 80);
  FloodFill(325, 160, 4);
  for (auto [x, y] : {std::pair{325, 106},
                      {395, 160},
                      {325, 214},
                      {255, 160},
                      {372, 200},
                      {278, 120}}) {
    EXPECT_EQ(At(x, y), 15) << x << "," << y;
  }
  // Straight up from the centre the dial reaches 62 rows and the case 67, so 65 falls in the ring
  // and 70 beyond both.
  EXPECT_EQ(At(325, 160 - 65), 8);  // between dial and case
  EXPECT_EQ(At(325, 160 - 70), 0);  // outside the case
}

TEST_F(ShapesTest, ImageHeaderAndRoundTrip) {
  // Corners are inclusive: 300 columns by 2 rows at one byte a pixel, after a 4-byte header.
  EXPECT_EQ(ImageSize(0, 0, 299, 1), 4u + 600u);
  Scribble();
  std::vector<uint8_t> buffer(ImageSize(10, 20, 309, 24));
  GetImage(10, 20, 309, 24, buffer.data());
  EXPECT_EQ(buffer[0] | buffer[1] << 8, 299);  // width - 1, little endian
  EXPECT_EQ(buffer[2] | buffer[3] << 8, 4);
  EXPECT_EQ(buffer[4], At(10, 20));
  EXPECT_EQ(buffer[4 + 300 * 4 + 299], At(309, 24));
  const auto before = Snapshot();
  // Blacking out the area first means the match with the snapshot can only come from PutImage
  // restoring it.
  SetFillStyle(kSolidFill, 0);
  Bar(10, 20, 309, 24);
  PutImage(10, 20, buffer.data(), kPutCopy);
  EXPECT_EQ(Snapshot(), before);
  // Off the screen reads as 0; viewports shift both ends.
  std::vector<uint8_t> corner(ImageSize(-1, -1, 0, 0));
  // The 2 x 2 picture is stored row by row, so byte 4 is (-1, -1) and byte 7, the last, is (0, 0).
  GetImage(-1, -1, 0, 0, corner.data());
  EXPECT_EQ(corner[4], 0);
  EXPECT_EQ(corner[7], At(0, 0));
  SetViewPort(100, 50, GetMaxX(), GetMaxY(), false);
  std::vector<uint8_t> shifted(ImageSize(0, 0, 3, 3));
  GetImage(0, 0, 3, 3, shifted.data());
  EXPECT_EQ(shifted[4], At(100, 50));
}

TEST_F(ShapesTest, PutImageOperations) {
  // Width - 1 = 3 and height - 1 = 0, then one row of four pixels.
  const uint8_t picture[4 + 4] = {3, 0, 0, 0, 0, 5, 10, 15};
  struct Case {
    int op, background;
    // Worked on background 6: 5 ^ 6 = 3, 10 | 6 = 14 and 10 & 6 = 2.
    int want[4];
  } cases[] = {
      {kPutCopy, 6, {0, 5, 10, 15}},
      {kPutXor, 6, {6, 3, 12, 9}},
      {kPutOr, 6, {6, 7, 14, 15}},
      {kPutAnd, 6, {0, 4, 2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    SetFillStyle(kSolidFill, c.background);
    Bar(0, 0, 20, 0);
    PutImage(2, 0, picture, c.op);
    EXPECT_EQ(At(1, 0), c.background);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At(2 + i, 0), c.want[i]) << i;
    EXPECT_EQ(At(6, 0), c.background);
  }
}

// Rows below the screen are cut; a negative corner or a right edge past
// x = 639 draws nothing at all.
TEST_F(ShapesTest, PutImageClipping) {
  // The fill value also lands in the header, so the four size bytes must be set before use.
  std::vector<uint8_t> picture(ImageSize(0, 0, 76, 57), 9);  // 77 x 58
  picture[0] = 76;
  picture[1] = 0;
  picture[2] = 57;
  picture[3] = 0;
  struct Case {
    // The last column is x + 76, so 563 ends on 639 and 564 on 640. From y = 300 only 50 of the 58
    // rows fit.
    int x, y, pixels;
    const char* intent;
  } cases[] = {
      {100, 100, 77 * 58, "inside"},
      {563, 100, 77 * 58, "right edge exactly on x = 639"},
      {564, 100, 0, "one pixel past the right edge"},
      {-1, 100, 0, "negative x"},
      {100, -1, 0, "negative y"},
      {100, 300, 77 * 50, "rows below the screen cut"},
      {100, 349, 77, "only the top row left"},
      {100, 350, 0, "wholly below"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ClearViewPort();
    PutImage(c.x, c.y, picture.data(), kPutCopy);
    EXPECT_EQ(Count(9), c.pixels);
  }
  // The rules apply to the screen position, after the viewport shift.
  SetViewPort(0, 10, GetMaxX(), GetMaxY(), false);
  // This clears from screen row 10 down; the rows above hold no 9s because the last case drew
  // nothing.
  ClearViewPort();
  PutImage(100, -5, picture.data(), kPutCopy);
  EXPECT_EQ(Count(9), 77 * 58);
  EXPECT_EQ(At(100, 5), 9);
}

TEST_F(ShapesTest, PixelsAreViewportRelativeAndZeroOffScreen) {
  PutPixel(639, 349, 12);
  // Without the cut, this offset would land on (0, 1), the start of the next row.
  PutPixel(640, 0, 12);  // cut
  PutPixel(-1, 0, 12);
  EXPECT_EQ(Count(12), 1);
  EXPECT_EQ(GetPixel(639, 349), 12);
  EXPECT_EQ(GetPixel(640, 349), 0);
  EXPECT_EQ(GetPixel(0, -1), 0);
  SetViewPort(600, 300, GetMaxX(), GetMaxY(), false);
  EXPECT_EQ(GetPixel(39, 49), 12);
  PutPixel(1, 2, 3);
  EXPECT_EQ(At(601, 302), 3);
  // ClearViewPort clears only the viewport's area.
  ClearViewPort();
  EXPECT_EQ(At(601, 302), 0);
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
  PutPixel(0, 0, 4);
  SetViewPort(600, 300, GetMaxX(), GetMaxY(), false);
  ClearViewPort();
  EXPECT_EQ(At(0, 0), 4);
}

TEST_F(ShapesTest, PaletteDefaultsAndSetPaletteRules) {
  const int kDefaults[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                             56, 57, 58, 59, 60, 61, 62, 63};
  PaletteRecord record = GetDefaultPalette();
  EXPECT_EQ(record.size, 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(record.colors[i], kDefaults[i]) << i;
    EXPECT_EQ(PcPaletteRegister(i), kDefaults[i]) << i;
  }
  struct Case {
    int value, want;
    const char* intent;
  } cases[] = {
      {15, 15, "plain"},
      {0, 0, "black"},
      {64 + 9, 9, "bit 6 ignored"},
      {127, 63, "bit 6 of 127"},
      {128, 15, "128 leaves it"},
      {255, 15, "255 leaves it"},
      {-1, 15, "negative leaves it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    // Resetting to 15 before each value keeps one case's result from passing as the next one's
    // "leaves it".
    SetPalette(3, 15);
    SetPalette(3, c.value);
    EXPECT_EQ(PcPaletteRegister(3), c.want);
  }
  SetPalette(16, 1);  // no such entry
  SetPalette(-1, 1);
  // Entry 15 is where -1 would land if the index were masked to four bits.
  EXPECT_EQ(PcPaletteRegister(15), 63);
  // SetAllPalette: -1 entries keep their value.
  PaletteRecord mixed = GetDefaultPalette();
  mixed.colors[4] = 15;
  mixed.colors[5] = -1;
  // 33 differs from the default 5, so the check shows that -1 keeps the current value and does not
  // restore the default.
  SetPalette(5, 33);
  SetAllPalette(mixed);
  EXPECT_EQ(PcPaletteRegister(4), 15);
  EXPECT_EQ(PcPaletteRegister(5), 33);
  SetAllPalette(GetDefaultPalette());
  EXPECT_EQ(PcPaletteRegister(4), 4);
}

TEST_F(ShapesTest, InitGraphStartsFromTheClassicDefaults) {
  // Everything is moved off its default first, so a setting that InitGraph failed to reset would
  // show below.
  SetColor(3);
  SetWriteMode(kXorPut);
  SetLineStyle(0, 0, 3);
  SetFillStyle(kUserFill, 2);
  SetViewPort(50, 50, 100, 100, false);
  MoveTo(7, 7);
  SetPalette(0, 9);
  Scribble();
  ASSERT_EQ(InitGraph(), 0);
  EXPECT_EQ(Count(0), kScreenWidth * kScreenHeight);
  EXPECT_EQ(PcPaletteRegister(0), 0);
  EXPECT_EQ(GetColor(), 15);
  LineTo(3, 0);  // from (0, 0), copy mode, thin, no viewport shift
  // This redraws the single point (3, 0). In XOR mode it would erase that pixel and leave 3, and a
  // thick line would add rows.
  LineTo(3, 0);
  EXPECT_EQ(Count(15), 4);
  Bar(10, 10, 10, 10);
  EXPECT_EQ(At(10, 10), 15);  // solid white fill
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 349);
}

TEST_F(ShapesTest, InitGraphReportsAMissingDisplay) {
  PcHeadlessFailDisplay(true);
  EXPECT_LT(InitGraph(), 0);
  // With the failure switched off, the next call must succeed, so one failed start does not block
  // a later one.
  PcHeadlessFailDisplay(false);
  EXPECT_EQ(InitGraph(), 0);
}

}  // namespace
