// The pause's label: the word laid out in the middle of any picture, inside
// it and on its panel, growing with the picture.
#include "platform/present/pause_label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Edges may touch: a rectangle ending exactly at the right or bottom edge of the other still
// counts as inside it. A pixel is tested as a rectangle of 1 by 1.
bool Inside(const FrameRect& in, const FrameRect& r) {
  return r.x >= in.x && r.y >= in.y && r.x + r.w <= in.x + in.w &&
         r.y + r.h <= in.y + in.h;
}

TEST(PauseLabel, CentredOnItsPanelInsideThePictureAtEverySize) {
  struct Case {
    const char* intent;
    int w, h;
  } cases[] = {{"the smallest window", 320, 240},
               {"640 x 480", 640, 480},
               {"full HD's letterbox", 1440, 1080},
               {"a sliver", 40, 8}};
  int lastCell = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    const PauseLabel label = LayOutPauseLabel(c.w, c.h);
    ASSERT_FALSE(label.panel.Empty());
    EXPECT_TRUE(Inside({0, 0, c.w, c.h}, label.panel));
    ASSERT_FALSE(label.strokes.empty());
    // These start at the wrong extremes, so the first stroke replaces both left and right.
    int left = c.w, right = 0, ink = 0;
    for (const FrameRect& r : label.strokes) {
      EXPECT_TRUE(Inside({0, 0, c.w, c.h}, r));
      EXPECT_TRUE(Inside(label.panel, r));
      left = std::min(left, r.x);
      right = std::max(right, r.x + r.w);
      ink += r.w * r.h;
    }
    // The sliver is held only to fitting; the checks below are for pictures at least 320 wide.
    if (c.w < 320) continue;
    // Centred within a cell, and a word, not a block: ink is a part of it.
    EXPECT_LE(std::abs((left + right) - c.w), 2);
    EXPECT_LT(ink, label.panel.w * label.panel.h / 2);
    // The first stroke's height stands for the cell size. The comparison with the size before
    // works only while the cases run from small to large.
    const int cell = label.strokes.front().h;
    EXPECT_GE(cell, lastCell) << "grows with the picture";
    lastCell = cell;
  }
}

TEST(PauseLabel, DrawsThePanelThenTheLettersAndNothingElse) {
  const int w = 320, h = 240;
  // The fill has to differ from both label colours, or a pixel would be counted twice below.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0x12345678u);
  const PauseLabel label = LayOutPauseLabel(w, h);
  DrawPauseLabel(label, pixels.data(), w);
  long ink = 0, panel = 0, untouched = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      const bool inPanel = Inside(label.panel, {x, y, 1, 1});
      if (p == kPauseLabelInk) ++ink;
      if (p == kPauseLabelPanel) ++panel;
      if (p == 0x12345678u) {
        ++untouched;
        EXPECT_FALSE(inPanel) << x << "," << y;
      } else {
        EXPECT_TRUE(inPanel) << x << "," << y;
      }
    }
  long strokes = 0;
  for (const FrameRect& r : label.strokes) strokes += r.w * r.h;
  // This also shows that no strokes overlap: a shared pixel would count twice in the sum of areas
  // but once in the picture.
  EXPECT_EQ(ink, strokes);
  EXPECT_EQ(ink + panel, static_cast<long>(label.panel.w) * label.panel.h);
  // The three counts fill the picture, so no pixel has a fourth colour.
  EXPECT_EQ(untouched + ink + panel, static_cast<long>(w) * h);
}

}  // namespace
