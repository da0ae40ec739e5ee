// Text on the graphics surface: the 8 x 8 bitmap font at any magnification
// and the stroked Hershey fonts, horizontal or reading upwards.
//
// Text is always drawn in the current colour in copy mode, whatever the
// write mode, with left/top justification.
#include <cstdint>
#include <string_view>

#include "assets/fonts.h"
#include "display/graph.h"
#include "platform/platform.h"

// ---- State ----
namespace {

struct TextState {
  TextSettings requested{kDefaultFont, kHorizDir, 1};
  const StrokedFont* stroked = nullptr;  // null: the bitmap font
  bool vertical = false;
  int size = 1;  // 1..10
};
TextState ts;

// ---- Stroked metrics ----
// Sizes 1..10 scale the font's own units by the classic table
// 3/5, 2/3, 3/4, 1, 4/3, 5/3, 2, 5/2, 3, 4. On top of that the Hershey
// outlines are brought to the classic triplex proportions by one global
// factor of 93/100, and their cell top lies kTopUnits above the Hershey
// origin: at size 1 digits then stand on rows y + 6 .. y + 17 and at size 2
// the middle of a capital is 13 rows below y, as the screens are laid out.
constexpr int kSizeNum[10] = {3, 2, 3, 1, 4, 5, 2, 5, 3, 4};
constexpr int kSizeDen[10] = {5, 3, 4, 1, 3, 3, 1, 2, 1, 1};
constexpr int kGlobalNum = 93, kGlobalDen = 100;
constexpr int kTopUnits = 22;

// A hollow box for codes the fonts do not hold, in Hershey units.
constexpr int8_t kBoxPoints[] = {-6, -12, 6, -12, 6, 9, -6, 9, -6, -12};
constexpr StrokedGlyph kBoxGlyph = {-8, 8, 0, 5};

struct Scale {
  int64_t num, den;
  // units * num / den, rounded to nearest, halves up.
  int Apply(int64_t units) const {
    int64_t twice = 2 * units * num + den;
    int64_t d = 2 * den;
    int64_t q = twice / d;
    if (twice % d != 0 && twice < 0) --q;  // floor for negatives
    return static_cast<int>(q);
  }
  // Advance widths are cut, not rounded, as they add up along the text.
  int Truncate(int64_t units) const {
    return static_cast<int>(units * num / den);
  }
};

Scale StrokedScale() {
  int i = ts.size - 1;
  return {static_cast<int64_t>(kSizeNum[i]) * kGlobalNum,
          static_cast<int64_t>(kSizeDen[i]) * kGlobalDen};
}

const StrokedGlyph& GlyphFor(const StrokedFont& font, uint8_t code,
                             const int8_t** points) {
  if (code < kStrokedFirstCode ||
      code >= kStrokedFirstCode + kStrokedGlyphCount) {
    *points = kBoxPoints;
    return kBoxGlyph;
  }
  const StrokedGlyph& g = font.glyphs[code - kStrokedFirstCode];
  *points = font.points + 2 * g.first;
  return g;
}

int StrokedAdvance(const StrokedFont& font, const Scale& scale, uint8_t code) {
  const int8_t* points;
  const StrokedGlyph& g = GlyphFor(font, code, &points);
  return scale.Truncate(g.right - g.left);
}

int StrokedWidth(const StrokedFont& font, std::string_view text) {
  Scale scale = StrokedScale();
  int width = 0;
  for (char ch : text) {
    width += StrokedAdvance(font, scale, static_cast<uint8_t>(ch));
  }
  return width;
}

// ---- Drawing ----
void DrawStroked(int x, int y, std::string_view text) {
  const StrokedFont& font = *ts.stroked;
  const Scale scale = StrokedScale();
  const int colour = GetColor();
  // Vertical text reads upwards and stands on rows y .. y + width: the
  // first character at the bottom, the glyph tops on column x.
  const int total = ts.vertical ? StrokedWidth(font, text) : 0;
  int pen = 0;
  for (char ch : text) {
    const int8_t* points;
    const StrokedGlyph& g = GlyphFor(font, static_cast<uint8_t>(ch), &points);
    bool down = false;
    int lastX = 0, lastY = 0;
    for (int i = 0; i < g.count; ++i) {
      const int gx = points[2 * i], gy = points[2 * i + 1];
      if (gx == kPenUp) {
        down = false;
        continue;
      }
      const int along = pen + scale.Apply(gx - g.left);
      const int across = scale.Apply(gy + kTopUnits);
      int sx, sy;
      if (ts.vertical) {
        sx = x + across;
        sy = y + total - along;
      } else {
        sx = x + along;
        sy = y + across;
      }
      // A stroke of one point is a dot; otherwise join the points.
      const bool single =
          !down && (i + 1 >= g.count || points[2 * (i + 1)] == kPenUp);
      if (down || single) {
        PlotScreenLine(down ? lastX : sx, down ? lastY : sy, sx, sy, colour);
      }
      lastX = sx;
      lastY = sy;
      down = true;
    }
    pen += scale.Truncate(g.right - g.left);
  }
}

void DrawBitmap(int x, int y, std::string_view text) {
  const uint8_t colour = static_cast<uint8_t>(GetColor());
  const int n = ts.size, cell = 8 * n;
  const int len = static_cast<int>(text.size());
  auto block = [&](int bx, int by) {
    PcVideoWrite dot(by, int64_t{by} + n - 1, bx, int64_t{bx} + n - 1);
    for (int dy = 0; dy < n; ++dy) {
      for (int dx = 0; dx < n; ++dx) dot.Set(bx + dx, by + dy, colour);
    }
  };
  for (int i = 0; i < len; ++i) {
    const uint8_t* rows = BitmapGlyph(static_cast<uint8_t>(text[i]));
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (!(rows[r] & (0x80 >> c))) continue;
        if (ts.vertical) {
          // A quarter turn counter-clockwise: glyph tops on column x - cell,
          // the first character in the bottom cell of rows y .. y + len*cell.
          block(x - cell + r * n, y + cell * (len - i) - n - c * n);
        } else {
          block(x + i * cell + c * n, y + r * n);
        }
      }
    }
  }
}

}  // namespace

// ---- Text operations ----
void SetTextStyle(int font, int direction, int size) {
  ts.requested = {font, direction, size};
  ts.vertical = direction == kVertDir;
  ts.size = size < 1 ? 1 : (size > 10 ? 10 : size);
  switch (font) {
    case kDefaultFont:
      ts.stroked = nullptr;
      break;
    case kTriplexFont:
      ts.stroked = &kTriplexStroked;
      break;
    case kSmallFont:
      ts.stroked = &kSmallStroked;
      break;
    case kSansSerifFont:
      ts.stroked = &kSansSerifStroked;
      break;
    case kGothicFont:
      ts.stroked = &kGothicStroked;
      break;
    default:
      // No such font (the script font among them): the 8 x 8 font at
      // size 1, in the direction asked for.
      ts.stroked = nullptr;
      ts.size = 1;
      break;
  }
}

TextSettings GetTextSettings() { return ts.requested; }

void OutTextXY(int x, int y, std::string_view text) {
  int ox, oy;
  ViewPortOrigin(&ox, &oy);
  if (ts.stroked) {
    DrawStroked(x + ox, y + oy, text);
  } else {
    DrawBitmap(x + ox, y + oy, text);
  }
}

int TextWidth(std::string_view text) {
  if (ts.stroked) return StrokedWidth(*ts.stroked, text);
  return 8 * ts.size * static_cast<int>(text.size());
}
