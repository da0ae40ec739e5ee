// The "paused" label (pause_label.h): six letters of a small bitmap drawn
// for this label alone, 5 x 9 cells each (x-height rows 2 to 6, an
// ascender above for "d", a descender below for "p").
#include "platform/present/pause_label.h"

#include <algorithm>

namespace {

constexpr int kGlyphW = 5, kGlyphH = 9, kGap = 1;
constexpr int kLetters = 6;
// clang-format off
constexpr const char* kGlyphs[kLetters][kGlyphH] = {
    {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."},  // p
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."},  // a
    {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."},  // u
    {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."},  // s
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."},  // e
    {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."},  // d
};
// clang-format on

}  // namespace

PauseLabel LayOutPauseLabel(int w, int h) {
  PauseLabel label;
  if (w <= 0 || h <= 0) return label;
  // One cell of the letters: the x-height (5 cells) an eighteenth of the
  // picture, at least a pixel.
  const int cell = std::max(1, h / 90);
  const int textW = (kLetters * (kGlyphW + kGap) - kGap) * cell;
  const int textH = kGlyphH * cell;
  const int margin = 2 * cell;
  label.panel = {(w - textW) / 2 - margin, (h - textH) / 2 - margin,
                 textW + 2 * margin, textH + 2 * margin};
  // Kept inside the picture.
  label.panel.x = std::max(0, label.panel.x);
  label.panel.y = std::max(0, label.panel.y);
  label.panel.w = std::min(label.panel.w, w - label.panel.x);
  label.panel.h = std::min(label.panel.h, h - label.panel.y);
  const int left = (w - textW) / 2, top = (h - textH) / 2;
  for (int k = 0; k < kLetters; ++k) {
    const int gx = left + k * (kGlyphW + kGap) * cell;
    for (int row = 0; row < kGlyphH; ++row) {
      // A run of set cells on a row is one block.
      for (int col = 0; col < kGlyphW;) {
        if (kGlyphs[k][row][col] != '#') {
          ++col;
          continue;
        }
        int end = col;
        while (end < kGlyphW && kGlyphs[k][row][end] == '#') ++end;
        FrameRect r{gx + col * cell, top + row * cell, (end - col) * cell,
                    cell};
        // Cut to the picture.
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, w), y1 = std::min(r.y + r.h, h);
        if (x1 > x0 && y1 > y0)
          label.strokes.push_back({x0, y0, x1 - x0, y1 - y0});
        col = end;
      }
    }
  }
  return label;
}

void DrawPauseLabel(const PauseLabel& label, uint32_t* origin, int pitch) {
  auto fill = [&](const FrameRect& r, uint32_t colour) {
    for (int y = r.y; y < r.y + r.h; ++y)
      std::fill_n(origin + static_cast<std::ptrdiff_t>(y) * pitch + r.x, r.w,
                  colour);
  };
  if (!label.panel.Empty()) fill(label.panel, kPauseLabelPanel);
  for (const FrameRect& r : label.strokes) fill(r, kPauseLabelInk);
}
