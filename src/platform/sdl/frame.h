// The picture on its way to the window: the frame as last shown in 32-bit
// colour with the rectangles that changed, and the crisp scaler. Free of SDL.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;  // pixels; empty when w or h is 0
  bool Empty() const { return w <= 0 || h <= 0; }
};

using FrameRects = std::vector<FrameRect>;

// The area of a window the 4:3 picture fills, centred, black bars around.
FrameRect LetterboxRect(int windowW, int windowH);
// The smallest rectangle holding all of `rects` (empty when they are).
FrameRect Bounds(const FrameRects& rects);

// The shown frame: colour number -> palette register -> DAC -> 0xFFRRGGBB.
// Keeps what it last converted, so an update finds the rows and columns
// whose colour really changed: a palette change repaints only the pixels
// of the colours it touched, and a change drawn and undone shows nothing.
class ShownFrame {
 public:
  ShownFrame();
  // Cheap: the machine state differs from what was last converted.
  bool Differs(const uint8_t* video, const uint8_t* palette,
               const uint8_t* dac) const;
  // Converts the machine state; returns where colours changed (all of the
  // frame after Invalidate), sorted top to bottom, then left to right. Each
  // row's changes are spans of columns, and a span joins the rectangle
  // above it only where that redoes few unchanged pixels, so the rectangles
  // hold what moved and little else: two changes far apart in one row, a
  // slanted line, or a change at the top and one at the bottom do not
  // repaint what lies between them (unless they are more than kMaxRects).
  // Empty: no change.
  const FrameRects& Update(const uint8_t* video, const uint8_t* palette,
                           const uint8_t* dac);
  void Invalidate() { valid_ = false; }
  const uint32_t* Pixels() const { return rgb_.data(); }  // row by row

  // What one more rectangle is taken to cost, in source pixels redone:
  // changes of a row at most this far apart are one span, and a span
  // joins the rectangle above when that adds at most this many unchanged
  // pixels to it.
  static constexpr int kRectCost = 32;
  // More rectangles than this come as the one that holds them all.
  static constexpr size_t kMaxRects = 256;

  struct Span {
    int first, last;  // columns, inclusive
  };

 private:
  struct Open {  // a rectangle still growing downwards; inclusive bounds
    int left, right, top, bottom;
  };
  void Gather(int y);  // row y's spans into the rectangles

  std::vector<uint8_t> video_;        // colour numbers last converted
  std::vector<uint16_t> rowColours_;  // per row: bit c set when c is in it
  std::array<uint8_t, 16> palette_{};
  std::array<uint8_t, 768> dac_{};
  std::array<uint32_t, 16> lut_{};
  std::vector<uint32_t> rgb_;
  FrameRects changes_;
  std::vector<Open> open_;
  // Spans are more than kRectCost apart, so a row has at most this many.
  std::array<Span, kScreenWidth / (kRectCost + 2) + 1> spans_{};
  int spanCount_ = 0;
  bool valid_ = false;
};

// Scales the 640 x 350 frame to any size the way a graphics card does with
// a whole-multiple nearest pre-scale followed by a linear scale to the final
// size: pixel edges stay sharp, and no row or column comes out thicker than
// its neighbours. Only the part of the output a change reaches is redone.
class CrispScaler {
 public:
  // The output size; the next Scale redoes everything.
  void Configure(int outW, int outH);
  int OutW() const { return outW_; }
  int OutH() const { return outH_; }
  // Brings the output up to date for the `changed` parts of `frame`
  // (kScreenWidth x kScreenHeight pixels) and returns the parts of the
  // output it rewrote: for each changed rectangle, the output pixels that
  // sample it, in the same order; shrunk, a rectangle no output pixel
  // samples gives none. Neighbours may share the row or column where an
  // output pixel mixes two source pixels. `out` points at the
  // output's top-left pixel and `outPitch` is its row length in pixels.
  const FrameRects& Scale(const uint32_t* frame, const FrameRects& changed,
                          uint32_t* out, int outPitch);

  // One output pixel's sample: source pixels i0 and i1 mixed by w / 256.
  struct Tap {
    int i0, i1, w;
  };
  static std::vector<Tap> Taps(int in, int out);

 private:
  int outW_ = 0, outH_ = 0;
  bool fresh_ = true;      // nothing scaled yet at this size
  bool xNearest_ = false;  // across, every output pixel is one source pixel
  std::vector<Tap> xTaps_, yTaps_;
  std::vector<uint32_t> rows_;  // each source row scaled across, outW_ wide
  FrameRects touched_;
};
