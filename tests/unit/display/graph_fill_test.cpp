// Bars and the flood fill: inclusive bounds, user patterns aligned to the
// screen, fills held by 1-pixel lines of any slope, in any colour.
#include <vector>

#include "graph_fixture.h"

namespace {

class FillTest : public GraphTest {};

const uint8_t kPattern[8] = {0x80, 0x01, 0xFF, 0x00, 0xAA, 0x55, 0x0F, 0xF0};

int PatternColour(int x, int y, int colour) {
  return (kPattern[y & 7] & (0x80 >> (x & 7))) ? colour : 0;
}

TEST_F(FillTest, BarIsInclusiveUnoutlinedAndIgnoresXor) {
  SetWriteMode(kXorPut);
  SetFillStyle(kSolidFill, 6);
  Bar(10, 20, 12, 25);
  Bar(10, 20, 12, 25);  // copy, so the second bar changes nothing
  EXPECT_EQ(Count(6), 3 * 6);
  EXPECT_EQ(Count(6, 10, 20, 12, 25), 3 * 6);
  // Swapped corners give the same bar; the screen edges cut it.
  ClearViewPort();
  Bar(12, 25, 10, 20);
  EXPECT_EQ(Count(6, 10, 20, 12, 25), 18);
  SetFillStyle(kSolidFill, 1);
  Bar(0, 0, 650, 350);
  EXPECT_EQ(Count(1), kScreenWidth * kScreenHeight);
  SetFillStyle(kEmptyFill, 9);
  Bar(-10, -10, 4, 4);
  EXPECT_EQ(Count(0), 25);
}

// Byte k for rows with y mod 8 = k, bit 7 at x mod 8 = 0, 0-bits black:
// checked from an unaligned corner and through a shifted viewport.
TEST_F(FillTest, BarUserPatternIsAlignedToTheScreen) {
  for (int viewX : {0, 3}) {
    SCOPED_TRACE(viewX);
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
    Scribble();
    SetViewPort(viewX, viewX * 2, GetMaxX(), GetMaxY(), false);
    SetFillPattern(kPattern, 13);
    Bar(5 - viewX, 3 - 2 * viewX, 37 - viewX, 29 - 2 * viewX);
    int wrong = 0;
    for (int y = 3; y <= 29; ++y) {
      for (int x = 5; x <= 37; ++x)
        wrong += At(x, y) != PatternColour(x, y, 13);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Closed outlines of 1-pixel lines at many slopes; a four-neighbour fill
// from inside must not leak through any diagonal step.
TEST_F(FillTest, FloodFillIsHeldByThinLinesOfAnySlope) {
  struct Shape {
    std::vector<std::pair<int, int>> corners;
    int seedX, seedY;
    const char* intent;
  } shapes[] = {
      {{{100, 100}, {500, 103}, {300, 140}}, 300, 110, "shallow triangle"},
      {{{300, 20}, {306, 330}, {290, 200}}, 300, 200, "steep sliver"},
      {{{320, 50}, {420, 120}, {320, 190}, {220, 120}}, 320, 120, "diamond"},
      {{{200, 100}, {223, 300}, {410, 307}, {620, 12}},
       300,
       200,
       "mixed slopes"},
  };
  SetColor(1);
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.intent);
    ClearViewPort();
    for (size_t i = 0; i < s.corners.size(); ++i) {
      auto a = s.corners[i], b = s.corners[(i + 1) % s.corners.size()];
      Line(a.first, a.second, b.first, b.second);
    }
    SetFillStyle(kSolidFill, 2);
    FloodFill(s.seedX, s.seedY, 1);
    EXPECT_EQ(At(s.seedX, s.seedY), 2);
    EXPECT_GT(Count(2), 50);
    // Outside stays black: a leak would reach the screen corners.
    EXPECT_EQ(At(0, 0), 0);
    EXPECT_EQ(At(639, 349), 0);
    EXPECT_EQ(Count(2) + Count(1) + Count(0), kScreenWidth * kScreenHeight);
    // And the fill is complete: no filled pixel has an open neighbour left.
    int touchesOutside = 0;
    for (int y = 1; y < kScreenHeight - 1; ++y) {
      for (int x = 1; x < kScreenWidth - 1; ++x) {
        if (At(x, y) != 2) continue;
        touchesOutside += At(x - 1, y) == 0 || At(x + 1, y) == 0 ||
                          At(x, y - 1) == 0 || At(x, y + 1) == 0;
      }
    }
    EXPECT_EQ(touchesOutside, 0);
  }
}

// Against a plain breadth-first fill over a maze of random lines, so every
// way a region can wind back on itself (U-turns, pockets, spirals) is met.
TEST_F(FillTest, FloodFillMatchesAReferenceFillOnAMaze) {
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % n);
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    SetFillStyle(kSolidFill, 4);
    Bar(0, 0, 639, 349);
    SetColor(1);
    for (int i = 0; i < 60; ++i) {
      Line(next(640), next(350), next(640), next(350));
    }
    int sx = next(640), sy = next(350);
    PutPixel(sx, sy, 4);
    // Reference: which pixels a four-neighbour walk from the seed reaches.
    std::vector<uint8_t> reach(kScreenWidth * kScreenHeight, 0);
    std::vector<int> queue{sy * kScreenWidth + sx};
    reach[queue[0]] = 1;
    for (size_t q = 0; q < queue.size(); ++q) {
      int x = queue[q] % kScreenWidth, y = queue[q] / kScreenWidth;
      const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || nx[k] >= kScreenWidth || ny[k] < 0 ||
            ny[k] >= kScreenHeight) {
          continue;
        }
        int o = ny[k] * kScreenWidth + nx[k];
        if (!reach[o] && Vram()[o] != 1) {
          reach[o] = 1;
          queue.push_back(o);
        }
      }
    }
    const auto before = Snapshot();
    SetFillPattern(kPattern, 4);  // fill colour = the ground's colour
    FloodFill(sx, sy, 1);
    int wrong = 0;
    for (int o = 0; o < kScreenWidth * kScreenHeight; ++o) {
      int want = reach[o] ? PatternColour(o % kScreenWidth, o / kScreenWidth, 4)
                          : before[o];
      wrong += Vram()[o] != want;
    }
    EXPECT_EQ(wrong, 0) << queue.size() << " pixels reachable";
  }
}

TEST_F(FillTest, FloodFillWorksInAnyColourAndPattern) {
  struct Case {
    int style, colour, border;
    const char* intent;
  } cases[] = {
      {kSolidFill, 0, 1, "black fill over colour 5"},
      {kSolidFill, 1, 1, "fill in the border colour, as the arrows do"},
      {kSolidFill, 5, 1, "fill in the colour already there"},
      {kUserFill, 12, 1, "pattern with 0-bits"},
      {kSolidFill, 3, 7, "border colour not present: the whole screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    SetFillStyle(kSolidFill, 5);
    Bar(0, 0, 639, 349);
    SetColor(1);
    SetLineStyle(0, 0, 1);
    Rectangle(100, 100, 200, 150);
    if (c.style == kUserFill) {
      SetFillPattern(kPattern, c.colour);
    } else {
      SetFillStyle(c.style, c.colour);
    }
    FloodFill(150, 120, c.border);
    int wrong = 0, inside = 0;
    for (int y = 101; y <= 149; ++y) {
      for (int x = 101; x <= 199; ++x) {
        int want =
            c.style == kUserFill ? PatternColour(x, y, c.colour) : c.colour;
        wrong += At(x, y) != want;
        ++inside;
      }
    }
    EXPECT_EQ(wrong, 0) << "of " << inside;
    if (c.border == 1) {
      EXPECT_EQ(Count(1, 100, 100, 200, 100), 101);  // outline untouched
      EXPECT_EQ(At(50, 50), 5);                      // outside untouched
    } else {
      EXPECT_EQ(At(50, 50), 3);
    }
  }
}

TEST_F(FillTest, FloodFillSeedRules) {
  SetColor(4);
  Rectangle(10, 10, 20, 20);
  SetFillStyle(kSolidFill, 9);
  FloodFill(10, 15, 4);  // seed on the border: nothing
  FloodFill(-1, 15, 4);  // seed off the screen: nothing
  FloodFill(700, 15, 4);
  EXPECT_EQ(Count(9), 0);
  // Viewport coordinates: (5, 5) in a viewport at (10, 10) is inside.
  SetViewPort(10, 10, GetMaxX(), GetMaxY(), false);
  FloodFill(5, 5, 4);
  EXPECT_EQ(Count(9), 9 * 9);
  EXPECT_EQ(Count(9, 11, 11, 19, 19), 81);
}

TEST_F(FillTest, FloodFillCoversTheWholeField) {
  SetFillStyle(kSolidFill, 1);
  Bar(0, 0, 639, 349);
  SetFillStyle(kSolidFill, 4);
  Bar(40, 33, 604, 321);
  SetFillStyle(kSolidFill, 1);
  FloodFill(320, 200, 1);
  EXPECT_EQ(Count(1), kScreenWidth * kScreenHeight);
}

}  // namespace
