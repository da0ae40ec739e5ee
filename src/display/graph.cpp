// The graphics surface: drawing state, viewport, lines and shapes, bars, the
// flood fill, pixels, pictures and the palette, all on the platform's video
// memory. Text lives in text.cpp, the line-input console in console.cpp.
//
// Index: State - Start and end - Viewport - Drawing state - Pixels - Lines -
// Shapes - Bar and flood fill - Pictures - Palette
#include "display/graph.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

// ---- State ----
namespace {

struct GraphState {
  int colour = 15;
  int writeMode = kCopyPut;
  int thickness = 1;  // as requested; only 3 draws thick
  int fillStyle = kSolidFill;
  int fillColour = 15;
  uint8_t userPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int viewX1 = 0, viewY1 = 0;  // viewport corner, screen pixels
  int viewX2 = kScreenWidth - 1, viewY2 = kScreenHeight - 1;
  int posX = 0, posY = 0;  // current position, viewport coordinates
};
GraphState gs;

// Video memory is read here and written only through a PcVideoWrite over
// the rectangle a drawing may write (whoever shows the picture looks only
// there).
inline const uint8_t* Vram() { return PcVideoMemory(); }

inline bool OnScreen(int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(kScreenWidth) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(kScreenHeight);
}

}  // namespace

// ---- Start and end ----
int InitGraph() {
  if (!PcOpenDisplay()) return -2;  // "graphics hardware not detected"
  gs = GraphState{};
  PcVideoWrite screen(0, kScreenHeight - 1);
  for (int y = 0; y < kScreenHeight; ++y)
    screen.Fill(y, 0, kScreenWidth - 1, 0);
  const uint8_t* defaults = PcDefaultPaletteRegisters();
  for (int i = 0; i < 16; ++i) PcSetPaletteRegister(i, defaults[i]);
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  ConsoleReset();
  return 0;
}

void CloseGraph() { PcCloseDisplay(); }
void RestoreCrtMode() { PcCloseDisplay(); }
int GetMaxX() { return kScreenWidth - 1; }
int GetMaxY() { return kScreenHeight - 1; }

// ---- Viewport ----
// The game always sets its viewports with clipping off, so the flag is
// accepted and not used: drawing is only ever cut at the screen edges.
void SetViewPort(int x1, int y1, int x2, int y2, bool /*clip*/) {
  gs.viewX1 = x1;
  gs.viewY1 = y1;
  gs.viewX2 = x2;
  gs.viewY2 = y2;
  gs.posX = 0;
  gs.posY = 0;
}

void ClearViewPort() {
  int x1 = std::max(gs.viewX1, 0), y1 = std::max(gs.viewY1, 0);
  int x2 = std::min(gs.viewX2, kScreenWidth - 1);
  int y2 = std::min(gs.viewY2, kScreenHeight - 1);
  if (x2 >= x1 && y1 <= y2) {
    PcVideoWrite view(y1, y2, x1, x2);
    for (int y = y1; y <= y2; ++y) view.Fill(y, x1, x2, 0);
  }
  gs.posX = 0;
  gs.posY = 0;
}

void ViewPortOrigin(int* x, int* y) {
  *x = gs.viewX1;
  *y = gs.viewY1;
}

// ---- Drawing state ----
void SetColor(int colour) { gs.colour = colour & 15; }
int GetColor() { return gs.colour; }
void SetWriteMode(int mode) {
  gs.writeMode = (mode == kXorPut) ? kXorPut : kCopyPut;
}
// Only solid lines are drawn (the game uses no other style); the pattern
// argument is accepted and ignored.
void SetLineStyle(int /*style*/, unsigned /*pattern*/, int thickness) {
  gs.thickness = thickness;
}
void SetFillStyle(int pattern, int colour) {
  gs.fillStyle = pattern;
  gs.fillColour = colour & 15;
}
void SetFillPattern(const uint8_t pattern[8], int colour) {
  std::memcpy(gs.userPattern, pattern, 8);
  gs.fillStyle = kUserFill;
  gs.fillColour = colour & 15;
}

// ---- Pixels ----
int GetPixel(int x, int y) {
  x += gs.viewX1;
  y += gs.viewY1;
  return OnScreen(x, y) ? Vram()[y * kScreenWidth + x] : 0;
}

void PutPixel(int x, int y, int colour) {
  const int64_t sx = int64_t{x} + gs.viewX1, sy = int64_t{y} + gs.viewY1;
  PcVideoWrite pixel(sy, sy, sx, sx);
  pixel.Set(x + gs.viewX1, y + gs.viewY1, static_cast<uint8_t>(colour & 15));
}

// ---- Lines ----
namespace {

// Visits every pixel of the line from (x1, y1) to (x2, y2), both ends
// included, in screen coordinates. The line is always walked from its
// lexicographically smaller end, so Line(a, b) and Line(b, a) give the same
// pixels and a line XOR-drawn again either way round is gone. Each step
// rounds the exact position, halves away from the start end. Only the part
// of the major axis that can touch the screen is walked. `spread` > 0 adds
// the pixels 1 above and below (x-major) or left and right (y-major).
template <class Plot>
void WalkLine(int x1, int y1, int x2, int y2, int spread, Plot plot) {
  if (x2 < x1 || (x2 == x1 && y2 < y1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t adx = static_cast<int64_t>(x2) - x1;  // >= 0
  const int64_t ady = std::llabs(static_cast<int64_t>(y2) - y1);
  const int sy = y2 >= y1 ? 1 : -1;
  if (std::max<int64_t>(x1, x2) < -spread ||
      std::min<int64_t>(x1, x2) > kScreenWidth - 1 + spread ||
      std::max<int64_t>(y1, y2) < -spread ||
      std::min<int64_t>(y1, y2) > kScreenHeight - 1 + spread) {
    return;
  }
  if (adx >= ady) {
    // x-major: one step per column; y = y1 + sy * round(k * ady / adx).
    int64_t k0 = std::max<int64_t>(0, -1 - static_cast<int64_t>(x1));
    int64_t k1 = std::min<int64_t>(adx, kScreenWidth - x1);
    if (k0 > k1) return;
    const int64_t den = 2 * std::max<int64_t>(adx, 1);
    int64_t num = 2 * k0 * ady + adx;
    int64_t q = num / den, rem = num % den;
    for (int64_t k = k0; k <= k1; ++k) {
      int x = static_cast<int>(x1 + k);
      int y = static_cast<int>(y1 + sy * q);
      plot(x, y);
      if (spread) {
        plot(x, y - 1);
        plot(x, y + 1);
      }
      rem += 2 * ady;
      if (rem >= den) {
        rem -= den;
        ++q;
      }
    }
  } else {
    // y-major: one step per row; x = x1 + round(k * adx / ady).
    int64_t k0, k1;
    if (sy > 0) {
      k0 = std::max<int64_t>(0, -1 - static_cast<int64_t>(y1));
      k1 = std::min<int64_t>(ady, kScreenHeight - static_cast<int64_t>(y1));
    } else {
      k0 = std::max<int64_t>(0, static_cast<int64_t>(y1) - kScreenHeight);
      k1 = std::min<int64_t>(ady, static_cast<int64_t>(y1) + 1);
    }
    if (k0 > k1) return;
    const int64_t den = 2 * ady;
    int64_t num = 2 * k0 * adx + ady;
    int64_t q = num / den, rem = num % den;
    for (int64_t k = k0; k <= k1; ++k) {
      int y = static_cast<int>(y1 + sy * k);
      int x = static_cast<int>(x1 + q);
      plot(x, y);
      if (spread) {
        plot(x - 1, y);
        plot(x + 1, y);
      }
      rem += 2 * adx;
      if (rem >= den) {
        rem -= den;
        ++q;
      }
    }
  }
}

// A line in the current colour, write mode and thickness, screen
// coordinates. The three strands of a thick line never share a pixel (one
// pixel per column or row each, offset across the major axis), so an XOR
// line touches every one of its pixels exactly once.
void DrawLineScreen(int x1, int y1, int x2, int y2) {
  const uint8_t c = static_cast<uint8_t>(gs.colour);
  const int spread = gs.thickness == 3 ? 1 : 0;
  PcVideoWrite line(
      std::min<int64_t>(y1, y2) - spread, std::max<int64_t>(y1, y2) + spread,
      std::min<int64_t>(x1, x2) - spread, std::max<int64_t>(x1, x2) + spread);
  if (gs.writeMode == kXorPut) {
    WalkLine(x1, y1, x2, y2, spread,
             [&line, c](int x, int y) { line.Xor(x, y, c); });
  } else {
    WalkLine(x1, y1, x2, y2, spread,
             [&line, c](int x, int y) { line.Set(x, y, c); });
  }
}

}  // namespace

void PlotScreenLine(int x1, int y1, int x2, int y2, int colour) {
  const uint8_t c = static_cast<uint8_t>(colour & 15);
  PcVideoWrite line(y1, y2, x1, x2);
  WalkLine(x1, y1, x2, y2, 0, [&line, c](int x, int y) { line.Set(x, y, c); });
}

void Line(int x1, int y1, int x2, int y2) {
  DrawLineScreen(x1 + gs.viewX1, y1 + gs.viewY1, x2 + gs.viewX1,
                 y2 + gs.viewY1);
}

void MoveTo(int x, int y) {
  gs.posX = x;
  gs.posY = y;
}

void LineTo(int x, int y) {
  Line(gs.posX, gs.posY, x, y);
  gs.posX = x;
  gs.posY = y;
}

// ---- Shapes ----
// In XOR mode the four sides share their corners (and, thick, more): the
// pixels are gathered first so each one is flipped exactly once and a
// rectangle drawn twice is gone.
void Rectangle(int x1, int y1, int x2, int y2) {
  const int ox = gs.viewX1, oy = gs.viewY1;
  x1 += ox;
  x2 += ox;
  y1 += oy;
  y2 += oy;
  if (gs.writeMode != kXorPut) {
    DrawLineScreen(x1, y1, x2, y1);
    DrawLineScreen(x2, y1, x2, y2);
    DrawLineScreen(x1, y2, x2, y2);
    DrawLineScreen(x1, y1, x1, y2);
    return;
  }
  static std::vector<int> pixels;  // screen offsets, reused between calls
  pixels.clear();
  const int spread = gs.thickness == 3 ? 1 : 0;
  auto collect = [](int x, int y) {
    if (OnScreen(x, y)) pixels.push_back(y * kScreenWidth + x);
  };
  WalkLine(x1, y1, x2, y1, spread, collect);
  WalkLine(x2, y1, x2, y2, spread, collect);
  WalkLine(x1, y2, x2, y2, spread, collect);
  WalkLine(x1, y1, x1, y2, spread, collect);
  std::sort(pixels.begin(), pixels.end());
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  if (pixels.empty()) return;
  const uint8_t c = static_cast<uint8_t>(gs.colour);
  PcVideoWrite sides(
      pixels.front() / kScreenWidth, pixels.back() / kScreenWidth,
      int64_t{std::min(x1, x2)} - spread, int64_t{std::max(x1, x2)} + spread);
  for (int offset : pixels)
    sides.Xor(offset % kScreenWidth, offset / kScreenWidth, c);
}

// The 640 x 350 mode has pixels 1.29 times as tall as wide, so a circle is
// drawn as an ellipse whose y radius is the x radius times 0.775, rounded.
// Midpoint ellipse: the outline is 8-connected, which a four-neighbour flood
// fill cannot leak through. Always one pixel wide, copy mode.
void Circle(int x, int y, int radius) {
  if (radius < 0) return;
  const int cx = x + gs.viewX1, cy = y + gs.viewY1;
  const int64_t a = radius;
  const int64_t b = (static_cast<int64_t>(radius) * 7750 + 5000) / 10000;
  const uint8_t c = static_cast<uint8_t>(gs.colour);
  PcVideoWrite outline(int64_t{cy} - b, int64_t{cy} + b, int64_t{cx} - a,
                       int64_t{cx} + a);
  auto plot4 = [&](int64_t px, int64_t py) {
    int xl = static_cast<int>(cx - px), xr = static_cast<int>(cx + px);
    int yt = static_cast<int>(cy - py), yb = static_cast<int>(cy + py);
    outline.Set(xl, yt, c);
    outline.Set(xr, yt, c);
    outline.Set(xl, yb, c);
    outline.Set(xr, yb, c);
  };
  if (b == 0) {  // radius 0 or 1 would round y to nothing: a flat line
    for (int64_t px = 0; px <= a; ++px) plot4(px, 0);
    return;
  }
  const int64_t a2 = a * a, b2 = b * b;
  int64_t px = 0, py = b;
  // Region 1: slope above -1, step x. Decision values are scaled by 4.
  int64_t d = 4 * b2 - 4 * a2 * b + a2;
  while (b2 * px < a2 * py) {
    plot4(px, py);
    if (d < 0) {
      d += 4 * b2 * (2 * px + 3);
    } else {
      d += 4 * b2 * (2 * px + 3) - 8 * a2 * (py - 1);
      --py;
    }
    ++px;
  }
  // Region 2: slope below -1, step y.
  d = b2 * (2 * px + 1) * (2 * px + 1) + 4 * a2 * (py - 1) * (py - 1) -
      4 * a2 * b2;
  while (py >= 0) {
    plot4(px, py);
    if (d > 0) {
      d += 4 * a2 * (3 - 2 * py);
    } else {
      d += 8 * b2 * (px + 1) + 4 * a2 * (3 - 2 * py);
      ++px;
    }
    --py;
  }
}

// ---- Bar and flood fill ----
namespace {

// The colours a fill writes on screen row y: user patterns are aligned to
// the screen, byte (y mod 8) with bit 7 at x mod 8 = 0, 1-bits in the fill
// colour and 0-bits in colour 0. Styles other than user and empty fill
// solid.
void FillRowColours(int y, uint8_t out[8]) {
  uint8_t bits;
  if (gs.fillStyle == kUserFill) {
    bits = gs.userPattern[y & 7];
  } else if (gs.fillStyle == kEmptyFill) {
    bits = 0;
  } else {
    bits = 0xFF;
  }
  for (int i = 0; i < 8; ++i) {
    out[i] = (bits & (0x80 >> i)) ? static_cast<uint8_t>(gs.fillColour) : 0;
  }
}

// Columns x1..x2 of screen row y, all on the screen, in the fill.
inline void PaintSpan(int y, int x1, int x2) {
  PcVideoWrite span(y, y, x1, x2);
  uint8_t colours[8];
  FillRowColours(y, colours);
  bool uniform = std::all_of(colours, colours + 8,
                             [&](uint8_t v) { return v == colours[0]; });
  if (uniform) {
    span.Fill(y, x1, x2, colours[0]);
  } else {
    for (int x = x1; x <= x2; ++x) span.Set(x, y, colours[x & 7]);
  }
}

}  // namespace

void Bar(int x1, int y1, int x2, int y2) {
  x1 += gs.viewX1;
  x2 += gs.viewX1;
  y1 += gs.viewY1;
  y2 += gs.viewY1;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) PaintSpan(y, x1, x2);
}

// Span fill (after Heckbert's seed fill): each filled run pushes the runs
// next to it in the row beyond, and back into the row it came from only
// where it reaches past its parent, so most pixels are looked at once or
// twice. Reached pixels are marked in a visited map rather than recognised
// by their colour, so the fill works in any colour (black, the border
// colour, a pattern with 0-bits) and never runs over a pixel twice.
void FloodFill(int x, int y, int border) {
  x += gs.viewX1;
  y += gs.viewY1;
  if (!OnScreen(x, y)) return;
  const uint8_t* const vram = Vram();
  const uint8_t stop = static_cast<uint8_t>(border & 15);
  static uint8_t visited[kScreenWidth * kScreenHeight];
  auto open = [&](int offset) {
    return vram[offset] != stop && !visited[offset];
  };
  if (vram[y * kScreenWidth + x] == stop) return;
  std::memset(visited, 0, sizeof visited);

  struct Span {
    int y, x1, x2, dy;  // run x1..x2 on row y, filled; look at row y + dy
  };
  static std::vector<Span> stack;  // reused between calls
  stack.clear();
  auto push = [&](int row, int x1, int x2, int dy) {
    if (row + dy >= 0 && row + dy < kScreenHeight) {
      stack.push_back({row, x1, x2, dy});
    }
  };
  // Paints the open run through `from` on `row` and returns its ends.
  auto fillRun = [&](int row, int from, int* left, int* right) {
    const int base = row * kScreenWidth;
    int l = from, r = from;
    while (l > 0 && open(base + l - 1)) --l;
    while (r < kScreenWidth - 1 && open(base + r + 1)) ++r;
    std::memset(visited + base + l, 1, r - l + 1);
    PaintSpan(row, l, r);
    *left = l;
    *right = r;
  };

  int l, r;
  fillRun(y, x, &l, &r);
  push(y, l, r, 1);
  push(y, l, r, -1);
  while (!stack.empty()) {
    const Span s = stack.back();
    stack.pop_back();
    const int row = s.y + s.dy, base = row * kScreenWidth;
    int cx = s.x1;
    if (open(base + cx)) {
      fillRun(row, cx, &l, &r);
      if (l < s.x1) push(row, l, s.x1 - 1, -s.dy);  // leaks round the left
      push(row, l, r, s.dy);
      if (r > s.x2) push(row, s.x2 + 1, r, -s.dy);  // and round the right
      cx = r + 1;
    }
    while (cx <= s.x2) {
      while (cx <= s.x2 && !open(base + cx)) ++cx;
      if (cx > s.x2) break;
      fillRun(row, cx, &l, &r);
      push(row, l, r, s.dy);
      if (r > s.x2) push(row, s.x2 + 1, r, -s.dy);
      cx = r + 1;
    }
  }
}

// ---- Pictures ----
unsigned ImageSize(int x1, int y1, int x2, int y2) {
  unsigned w = static_cast<unsigned>(std::abs(x2 - x1)) + 1;
  unsigned h = static_cast<unsigned>(std::abs(y2 - y1)) + 1;
  return 4 + w * h;
}

// Pixels off the screen read as colour 0.
void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  buffer[0] = static_cast<uint8_t>((w - 1) & 0xFF);
  buffer[1] = static_cast<uint8_t>(((w - 1) >> 8) & 0xFF);
  buffer[2] = static_cast<uint8_t>((h - 1) & 0xFF);
  buffer[3] = static_cast<uint8_t>(((h - 1) >> 8) & 0xFF);
  uint8_t* out = buffer + 4;
  const uint8_t* vram = Vram();
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      int sx = x1 + col + gs.viewX1, sy = y1 + row + gs.viewY1;
      *out++ = OnScreen(sx, sy) ? vram[sy * kScreenWidth + sx] : 0;
    }
  }
}

// Kept as the original behaves: a picture with a negative corner, or whose
// right edge would pass x = 639, is not drawn at all; only rows below the
// screen are cut.
void PutImage(int x, int y, const uint8_t* picture, int op) {
  const int w = (picture[0] | (picture[1] << 8)) + 1;
  const int h = (picture[2] | (picture[3] << 8)) + 1;
  x += gs.viewX1;
  y += gs.viewY1;
  if (x < 0 || y < 0 || x + w - 1 > kScreenWidth - 1) return;
  const int rows = std::min(h, kScreenHeight - y);
  const uint8_t* in = picture + 4;
  using Op = PcVideoWrite::Op;
  const Op how = op == kPutXor   ? Op::kXor
                 : op == kPutOr  ? Op::kOr
                 : op == kPutAnd ? Op::kAnd
                 : op == kPutNot ? Op::kNot
                                 : Op::kCopy;
  PcVideoWrite dest(y, int64_t{y} + rows - 1, x, int64_t{x} + w - 1);
  for (int row = 0; row < rows; ++row)
    dest.Put(x, y + row, in + row * w, w, how);
}

// ---- Palette ----
// Register values are 6-bit EGA colours: bit 6 is dropped, and a value of
// 128 or more (a negative one as a signed byte) leaves the entry alone.
void SetPalette(int index, int value) {
  if (index < 0 || index > 15) return;
  if (value < 0 || value >= 128) return;
  PcSetPaletteRegister(index, static_cast<uint8_t>(value & 63));
}

void SetAllPalette(const PaletteRecord& palette) {
  const int n = std::min<int>(palette.size, 16);
  for (int i = 0; i < n; ++i) SetPalette(i, palette.colors[i]);
}

PaletteRecord GetDefaultPalette() {
  PaletteRecord record{};
  record.size = 16;
  const uint8_t* defaults = PcDefaultPaletteRegisters();
  for (int i = 0; i < 16; ++i) {
    record.colors[i] = static_cast<int8_t>(defaults[i]);
  }
  return record;
}
