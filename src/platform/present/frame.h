// The picture on its way to the screen, the window's and the page's alike:
// the frame as last shown, with the rectangles that changed, and the crisp
// scaler. Free of SDL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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
// Keeps the colour numbers it last converted and the colour each number
// shows, so an update finds the rows and columns whose colour really
// changed: a palette change repaints only the pixels of the colours it
// touched, and a change drawn and undone shows nothing. The frame in 32-bit
// colour is made only when asked for (Pixels): the scaler reads the colour
// numbers and their colours directly.
class ShownFrame {
 public:
  ShownFrame();
  // Converts the machine state; returns where colours changed (all of the
  // frame after Invalidate), sorted top to bottom, then left to right. Each
  // row's changes are spans of columns, and a span joins the rectangle
  // above it only where that redoes few unchanged pixels, so the rectangles
  // hold what moved and little else: two changes far apart in one row, a
  // slanted line, or a change at the top and one at the bottom do not
  // repaint what lies between them (unless they are more than kMaxRects).
  // Empty: no change. With `written` (the columns written in each row, as
  // PcTakeVideoRows tells them), colour numbers are compared only there:
  // elsewhere they are taken to be what they were (only a palette or DAC
  // change can change how they look); without it every row is compared.
  const FrameRects& Update(const uint8_t* video, const uint8_t* palette,
                           const uint8_t* dac,
                           const PcRowColumns* written = nullptr);
  void Invalidate() { valid_ = false; }
  // The colour numbers as last converted (low 4 bits), row by row, and the
  // colour each of the 16 shows.
  const uint8_t* Colours() const { return video_.data(); }
  const std::array<uint32_t, 16>& Lut() const { return lut_; }
  // The frame in 32-bit colour, row by row: the rows that changed since the
  // last call are converted now.
  const uint32_t* Pixels() const;
  // Every pixel shows black (as of the last Update).
  bool AllBlack() const;

  struct Span {
    int first, last;  // columns, inclusive
  };
  // Row y's changes in the last Update, left to right: the rectangles'
  // changes as they are, a span covering changes at most kSpanGap apart.
  std::span<const Span> RowChanges(int y) const {
    return {rowSpans_.data() + rowStart_[y],
            static_cast<size_t>(rowStart_[y + 1] - rowStart_[y])};
  }

  // What one more rectangle is taken to cost, in source pixels redone:
  // changes of a row at most this far apart are one span, and a span
  // joins the rectangle above when that adds at most this many unchanged
  // pixels to it.
  static constexpr int kRectCost = 32;
  // More rectangles than this come as the one that holds them all.
  static constexpr size_t kMaxRects = 256;
  // A change to more colours than this in a row converts the row whole
  // rather than looking for the pixels of each.
  static constexpr int kFewColours = 4;
  // Changes of a row at most this far apart are one of its RowChanges.
  static constexpr int kSpanGap = 4;

 private:
  struct Open {  // a rectangle still growing downwards; inclusive bounds
    int left, right, top, bottom;
  };
  void Gather(int y);  // row y's spans into the rectangles

  std::vector<uint8_t> video_;  // colour numbers last converted
  // Per group of 8 pixels, and per row: bit c set when colour c is in it.
  std::vector<uint16_t> groupColours_;
  std::vector<uint16_t> rowColours_;
  std::array<uint32_t, 16> lut_{};
  // Pixels(), and what changed since it was last brought up to date: the
  // rows whose colour numbers changed, and the colours whose value did.
  mutable std::vector<uint32_t> rgb_;
  mutable std::vector<uint8_t> rgbStaleRows_;
  mutable unsigned rgbStaleColours_ = 0xFFFFu;
  FrameRects changes_;
  std::vector<Open> open_;
  // Spans are more than kRectCost apart, so a row has at most this many.
  std::array<Span, kScreenWidth / (kRectCost + 2) + 1> spans_{};
  int spanCount_ = 0;
  std::array<Span, kScreenWidth / (kSpanGap + 2) + 1> exact_{};  // one row's
  std::vector<Span> rowSpans_;                     // RowChanges, row by row
  std::array<int, kScreenHeight + 1> rowStart_{};  // row y's in rowSpans_
  bool valid_ = false;
  // The colours the last update found changed, when no colour number did
  // (0 otherwise).
  unsigned lastRecoloured_ = 0;
};

// Where the scaler reads the 640 x 350 frame: 32-bit pixels, or colour
// numbers (low 4 bits) with the colour each of the 16 shows.
struct FrameSource {
  const uint32_t* rgb = nullptr;
  const uint8_t* colours = nullptr;
  const uint32_t* lut = nullptr;
  // A 32-bit frame converts to a source on its own (NOLINT: on purpose).
  FrameSource(const uint32_t* pixels) : rgb(pixels) {}  // NOLINT
  FrameSource(const uint8_t* numbers, const uint32_t* colourOf)
      : colours(numbers), lut(colourOf) {}
  explicit FrameSource(const ShownFrame& f)
      : colours(f.Colours()), lut(f.Lut().data()) {}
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
  // Given the ShownFrame that reported `changed`, only the output pixels
  // that sample a pixel of its RowChanges are redone (the rectangles
  // returned are still those of `changed`).
  const FrameRects& Scale(FrameSource frame, const FrameRects& changed,
                          uint32_t* out, int outPitch,
                          const ShownFrame* rowChanges = nullptr);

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
  // The output pixels reaching each source pixel (see Reaches in the .cpp).
  std::vector<int> xFrom_, xTo_, yFrom_, yTo_;
  std::vector<uint32_t> rows_;  // each source row scaled across, outW_ wide
  FrameRects touched_;
  // Where each source row's changes reach across, as for RowChanges.
  std::vector<ShownFrame::Span> reach_;
  std::array<int, kScreenHeight + 1> reachStart_{};

  void Across(const FrameSource& src, int y, int dx0, int dx1);
  template <class Pixel>
  void AcrossFrom(Pixel pixel, uint32_t* row, int dx0, int dx1);
  void Down(int o, int dx0, int dx1, uint32_t* out, int outPitch);
  void ScaleRowChanges(const FrameSource& frame, const ShownFrame& f,
                       uint32_t* out, int outPitch);
};
