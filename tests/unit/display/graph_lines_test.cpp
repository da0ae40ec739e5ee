// Lines and rectangles: symmetric rasterisation, XOR drawing that removes
// itself, thick lines of three strands, the current position and clipping.
#include <set>
#include <utility>

#include "graph_fixture.h"

namespace {

struct Segment {
  int x1, y1, x2, y2;
  const char* intent;
};
// Every octant both ways round, the axes, the diagonals, a point, and lines
// that leave the screen.
const Segment kSegments[] = {
    {100, 100, 180, 130, "shallow down-right"},
    {100, 100, 130, 180, "steep down-right"},
    {100, 100, 20, 130, "shallow down-left"},
    {100, 100, 70, 180, "steep down-left"},
    {100, 100, 180, 70, "shallow up-right"},
    {100, 100, 130, 20, "steep up-right"},
    {100, 100, 20, 70, "shallow up-left"},
    {100, 100, 70, 20, "steep up-left"},
    {10, 50, 300, 50, "horizontal"},
    {40, 10, 40, 300, "vertical"},
    {50, 50, 150, 150, "diagonal"},
    {50, 150, 150, 50, "anti-diagonal"},
    {325, 160, 349, 211, "calibration sweep to S8"},
    {325, 160, 278, 120, "calibration sweep to S15"},
    {200, 200, 200, 200, "single point"},
    {600, 10, 700, 40, "runs off the right edge"},
    {-50, 340, 60, 360, "crosses two edges"},
};

std::set<std::pair<int, int>> PixelsOf(int colour) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (PcVideoMemory()[y * kScreenWidth + x] == colour) out.insert({x, y});
    }
  }
  return out;
}

class LineTest : public GraphTest {};

TEST_F(LineTest, LineIsTheSameEitherWayRound) {
  for (int thickness : {1, 3}) {
    for (const Segment& s : kSegments) {
      SCOPED_TRACE(testing::Message()
                   << s.intent << ", thickness " << thickness);
      SetLineStyle(0, 0, thickness);
      SetColor(9);
      ClearViewPort();
      Line(s.x1, s.y1, s.x2, s.y2);
      auto forward = PixelsOf(9);
      ClearViewPort();
      Line(s.x2, s.y2, s.x1, s.y1);
      EXPECT_EQ(PixelsOf(9), forward);
    }
  }
}

TEST_F(LineTest, XorLineDrawnAgainEitherWayRemovesItself) {
  SetWriteMode(kXorPut);
  SetColor(11);
  for (int thickness : {1, 2, 3}) {
    SetLineStyle(0, 0, thickness);
    for (const Segment& s : kSegments) {
      SCOPED_TRACE(testing::Message()
                   << s.intent << ", thickness " << thickness);
      Scribble();
      const auto before = Snapshot();
      Line(s.x1, s.y1, s.x2, s.y2);
      if (s.x1 >= 0 && s.x1 < kScreenWidth && s.y1 >= 0) {
        EXPECT_NE(Snapshot(), before) << "the line left no trace";
      }
      Line(s.x2, s.y2, s.x1, s.y1);
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

TEST_F(LineTest, BothEndPointsAreDrawn) {
  SetColor(15);
  for (const Segment& s : kSegments) {
    if (s.x2 >= kScreenWidth || s.x1 < 0) continue;
    SCOPED_TRACE(s.intent);
    ClearViewPort();
    Line(s.x1, s.y1, s.x2, s.y2);
    EXPECT_EQ(At(s.x1, s.y1), 15);
    EXPECT_EQ(At(s.x2, s.y2), 15);
  }
}

// Thickness 3 is three 1-pixel strands offset across the major axis; 1 and
// 2 give one strand. XOR-drawn on black, overlapping strands would cancel.
TEST_F(LineTest, ThicknessGivesOneOrThreeStrands) {
  struct Case {
    int x1, y1, x2, y2, thickness, pixels;
    const char* intent;
  } cases[] = {
      {100, 100, 160, 120, 1, 61, "thin x-major: one per column"},
      {100, 100, 160, 120, 2, 61, "thickness 2 is drawn thin"},
      {100, 100, 160, 120, 3, 183, "thick x-major: three per column"},
      {100, 100, 120, 160, 3, 183, "thick y-major: three per row"},
      {100, 100, 150, 150, 3, 153, "thick diagonal counts as x-major"},
      {100, 100, 100, 100, 3, 3, "thick point: a vertical triple"},
  };
  SetWriteMode(kXorPut);
  SetColor(15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ClearViewPort();
    SetLineStyle(0, 0, c.thickness);
    Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Count(15), c.pixels);
  }
  // The strands of an x-major line lie 1 above and 1 below it.
  ClearViewPort();
  SetLineStyle(0, 0, 3);
  Line(320, 330, 316, 330);  // the marker
  EXPECT_EQ(Count(15, 316, 329, 320, 331), 15);
  EXPECT_EQ(Count(15), 15);
}

TEST_F(LineTest, XorRectangleFlipsEachCornerOnceAndRemovesItself) {
  SetWriteMode(kXorPut);
  SetColor(14);
  for (int thickness : {1, 3}) {
    SCOPED_TRACE(thickness);
    SetLineStyle(0, 0, thickness);
    ClearViewPort();
    Rectangle(30, 3, 610, 14);
    EXPECT_EQ(At(30, 3), 14);
    EXPECT_EQ(At(610, 14), 14);
    EXPECT_EQ(At(30, 14), 14);
    EXPECT_EQ(At(610, 3), 14);
    const int thin = 2 * 581 + 2 * 10;  // outline pixels, corners once
    if (thickness == 1) {
      EXPECT_EQ(Count(14), thin);
    }
    Scribble();
    const auto before = Snapshot();
    Rectangle(30, 3, 610, 14);
    Rectangle(610, 14, 30, 3);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(LineTest, LineToDrawsFromAndMovesTheCurrentPosition) {
  SetColor(15);
  MoveTo(10, 10);
  LineTo(20, 10);
  LineTo(20, 20);
  Line(100, 100, 110, 100);  // Line leaves the position alone
  LineTo(10, 20);
  EXPECT_EQ(Count(15, 10, 10, 20, 10), 11);
  EXPECT_EQ(Count(15, 20, 10, 20, 20), 11);
  EXPECT_EQ(Count(15, 10, 20, 20, 20), 11);
  EXPECT_EQ(Count(15), 11 + 10 + 10 + 11);
}

TEST_F(LineTest, ViewportShiftsLinesAndEdgesCutThem) {
  SetColor(15);
  SetViewPort(0, 300, GetMaxX(), GetMaxY(), false);
  Line(-100, 10, 800, 10);  // screen row 310, cut at both edges
  Line(5, -400, 5, 200);    // screen column 5, cut at top and bottom
  EXPECT_EQ(Count(15, 0, 310, 639, 310), 640);
  EXPECT_EQ(Count(15, 5, 0, 5, 349), 350);
  EXPECT_EQ(Count(15), 640 + 350 - 1);
  // A line far away does nothing and costs nothing.
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
  ClearViewPort();
  Line(-30000, -30000, -20000, 30000);
  EXPECT_EQ(Count(15), 0);
}

}  // namespace
