// The shown frame with its change tracking, and the crisp scaler that
// redoes only the part of the window a change reaches.
#include "platform/present/frame.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "platform/backend.h"

namespace {

constexpr int kW = kScreenWidth, kH = kScreenHeight;
constexpr int kGroups = kW / 8;  // groups of 8 pixels in a row

// a + (b - a) * w / 256 on each 8-bit channel, two channels per multiply.
inline uint32_t Mix(uint32_t a, uint32_t b, int w) {
  uint32_t v = static_cast<uint32_t>(256 - w), u = static_cast<uint32_t>(w);
  uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * u) >> 8) & 0xFF00FFu;
  uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * u) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// dst = a mixed with b by w / 256, byte by byte, for `n` bytes (Mix on
// each channel), in 16-bit arithmetic (255 * 256 fits): a loop compilers
// can vectorise.
void MixRows(const uint8_t* __restrict a, const uint8_t* __restrict b, int w,
             uint8_t* __restrict dst, size_t n) {
  uint16_t u = static_cast<uint16_t>(w), v = static_cast<uint16_t>(256 - w);
  for (size_t i = 0; i < n; ++i)
    dst[i] =
        static_cast<uint8_t>(static_cast<uint16_t>(a[i] * v + b[i] * u) >> 8);
}

}  // namespace

FrameRect LetterboxRect(int windowW, int windowH) {
  int w = std::min(windowW, windowH * 4 / 3), h = w * 3 / 4;
  return {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

FrameRect Bounds(const FrameRects& rects) {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const FrameRect& r : rects) {
    if (r.Empty()) continue;
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  if (x1 <= x0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// ---- Shown frame ----
namespace {

// One more rectangle means finding where it reaches in the window and one
// more piece to send: worth some unchanged pixels redone.
constexpr int kRectCost = ShownFrame::kRectCost;

// The first and the last index where a and b differ (n a multiple of 8;
// they do differ somewhere).
int FirstDifference(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  for (uint64_t u, v; i + 8 <= n; i += 8) {
    std::memcpy(&u, a + i, 8);
    std::memcpy(&v, b + i, 8);
    if (u != v) break;
  }
  while (i < n - 1 && a[i] == b[i]) ++i;
  return i;
}
int LastDifference(const uint8_t* a, const uint8_t* b, int n) {
  int i = n;
  for (uint64_t u, v; i >= 8; i -= 8) {
    std::memcpy(&u, a + i - 8, 8);
    std::memcpy(&v, b + i - 8, 8);
    if (u != v) break;
  }
  while (i > 1 && a[i - 1] == b[i - 1]) --i;
  return i - 1;
}

// True when a and b hold the same n bytes outside [from, to].
[[maybe_unused]] bool SameOutside(const uint8_t* a, const uint8_t* b, int n,
                                  int from, int to) {
  return std::memcmp(a, b, static_cast<size_t>(from)) == 0 &&
         std::memcmp(a + to + 1, b + to + 1, static_cast<size_t>(n - to - 1)) ==
             0;
}

// Gathers a row's changed columns, left to right, into spans: the span being
// grown lives in registers, not in the frame's memory the row loop writes.
class SpanBuilder {
 public:
  explicit SpanBuilder(ShownFrame::Span* out) : out_(out) {}
  // Columns first..last changed (left of none noted yet).
  void Note(int first, int last) {
    if (first - last_ - 1 <= ShownFrame::kSpanGap && last_ >= 0) {
      last_ = last;
      return;
    }
    if (last_ >= 0) out_[n_++] = {first_, last_};
    first_ = first;
    last_ = last;
  }
  int Finish() {
    if (last_ >= 0) out_[n_++] = {first_, last_};
    return n_;
  }

 private:
  ShownFrame::Span* out_;
  int first_ = -1, last_ = -1, n_ = 0;
};

}  // namespace

ShownFrame::ShownFrame()
    : video_(kW * kH),
      groupColours_(kH * kGroups),
      rowColours_(kH),
      rgb_(kW * kH),
      rgbStaleRows_(kH, 1) {}

const uint32_t* ShownFrame::Pixels() const {
  for (int y = 0; y < kH; ++y) {
    if (!rgbStaleRows_[y] && !(rowColours_[y] & rgbStaleColours_)) continue;
    const uint8_t* c = &video_[y * kW];
    uint32_t* p = &rgb_[y * kW];
    for (int x = 0; x < kW; ++x) p[x] = lut_[c[x] & 15u];
    rgbStaleRows_[y] = 0;
  }
  rgbStaleColours_ = 0;
  return rgb_.data();
}

bool ShownFrame::AllBlack() const {
  unsigned shown = 0;  // the colour numbers in the frame
  for (uint16_t c : rowColours_) shown |= c;
  for (int c = 0; c < 16; ++c)
    if ((shown >> c & 1u) && (lut_[c] & 0xFFFFFFu)) return false;
  return true;
}

void ShownFrame::Gather(int y) {
  // Rectangles the row before left alone are done.
  size_t kept = 0;
  for (const Open& r : open_) {
    if (r.bottom < y - 1) {
      changes_.push_back(
          {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1});
    } else {
      open_[kept++] = r;
    }
  }
  open_.resize(kept);
  for (int i = 0; i < spanCount_; ++i) {
    const Span& s = spans_[i];
    // The rectangle above that takes this span for the fewest unchanged
    // pixels, if any does for few enough.
    Open* best = nullptr;
    int bestWaste = kRectCost + 1;
    for (Open& r : open_) {
      int h = r.bottom - r.top + 1, grown = r.bottom == y ? h : h + 1;
      int left = std::min(r.left, s.first), right = std::max(r.right, s.last);
      int waste = (right - left + 1) * grown - (r.right - r.left + 1) * h -
                  (s.last - s.first + 1);
      if (waste < bestWaste) {
        bestWaste = waste;
        best = &r;
      }
    }
    if (best) {
      best->left = std::min(best->left, s.first);
      best->right = std::max(best->right, s.last);
      best->bottom = y;
    } else {
      open_.push_back({s.first, s.last, y, y});
    }
  }
}

const FrameRects& ShownFrame::Update(const uint8_t* video,
                                     const uint8_t* palette, const uint8_t* dac,
                                     const PcRowColumns* written) {
  std::array<uint32_t, 16> lut;
  unsigned changedColours = 0;  // bit c: colour c now shows differently
  for (int c = 0; c < 16; ++c) {
    const uint8_t* rgb = &dac[(palette[c] & 63) * 3];
    lut[c] = 0xFF000000u | (uint32_t{PcScale6To8(rgb[0])} << 16) |
             (uint32_t{PcScale6To8(rgb[1])} << 8) | PcScale6To8(rgb[2]);
    if (!valid_ || lut[c] != lut_[c]) changedColours |= 1u << c;
  }
  const std::array<uint32_t, 16> was = lut_;  // what each number showed
  lut_ = lut;
  rgbStaleColours_ |= changedColours;

  // The same colours changed again and no colour number anywhere (a
  // flickering title): the pixels that show a new colour are those that
  // did last time, when only these colours changed, so the changes are too.
  const bool noneWritten =
      written && std::none_of(written, written + kH,
                              [](PcRowColumns w) { return w.Written(); });
  if (valid_ && noneWritten && changedColours != 0 &&
      changedColours == lastRecoloured_) {
    return changes_;
  }
  bool renumbered = !valid_;  // any colour number changed (or may have)

  changes_.clear();
  open_.clear();
  rowSpans_.clear();
  for (int y = 0; y < kH; ++y) {
    rowStart_[y] = static_cast<int>(rowSpans_.size());
    const uint8_t* src = video + y * kW;
    uint8_t* seen = &video_[y * kW];
    // The colours of this row whose value changed: the groups holding them
    // are looked at wherever they are; elsewhere only where colour numbers
    // changed, in the rows written since the last update.
    unsigned recolour = valid_ ? rowColours_[y] & changedColours : 0xFFFFu;
    // The groups of 8 where colour numbers may have changed: those holding
    // the columns written (all of them when nobody said).
    int g0 = 0, g1 = kGroups - 1;
    if (written) {
      const PcRowColumns w = written[y];
      g0 = w.Written() ? w.first / 8 : kGroups;
      g1 = w.Written() ? w.last / 8 : -1;
      assert(SameOutside(src, seen, kW, std::min(g0 * 8, kW),
                         std::max(g1 * 8 + 7, -1)) &&
             "video memory written without noting where");
    }
    if (!recolour) {
      if (g0 > g1) continue;
      const int base = g0 * 8, n = (g1 - g0 + 1) * 8;
      if (std::memcmp(src + base, seen + base, n) == 0) continue;
      g0 = (base + FirstDifference(src + base, seen + base, n)) / 8;
      g1 = (base + LastDifference(src + base, seen + base, n)) / 8;
    }
    uint16_t* groups = &groupColours_[y * kGroups];
    SpanBuilder spans(exact_.data());
    // Group g of 8 pixels is converted, noting its colours and the pixels
    // that show a colour other than they showed (its colour numbers are
    // still the old ones in `seen`; `now` holds the new ones, which are the
    // same unless the group was renumbered).
    auto convert = [&](int g, const uint8_t* now) {
      const int x = g * 8;
      unsigned colours = 0, differ = 0;  // bit k: pixel k shows a new colour
      for (int k = 0; k < 8; ++k) {
        unsigned v = now[x + k] & 15u;
        colours |= 1u << v;
        differ |= static_cast<unsigned>(lut[v] != was[seen[x + k] & 15u]) << k;
      }
      groups[g] = static_cast<uint16_t>(colours);
      // Within 8 pixels any gap is small: one span takes them all.
      if (differ)
        spans.Note(x + std::countr_zero(differ),
                   x + 31 - std::countl_zero(differ));
    };
    if (std::popcount(recolour) > kFewColours) {
      // A change to many colours at once (a fade): the whole row.
      for (int g = 0; g < kGroups; ++g) convert(g, src);
      if (g0 <= g1) {  // its colour numbers may have changed
        std::memcpy(seen, src, kW);
        rgbStaleRows_[y] = 1;
        renumbered = true;
      }
    } else {
      // The groups holding a recoloured colour, and those whose colour
      // numbers changed.
      const int lo = recolour ? 0 : g0, hi = recolour ? kGroups - 1 : g1;
      for (int g = lo; g <= hi; ++g) {
        bool differ = false;  // its colour numbers changed
        if (g >= g0 && g <= g1) {
          uint64_t u, v;
          std::memcpy(&u, src + g * 8, 8);
          std::memcpy(&v, seen + g * 8, 8);
          differ = u != v;
        }
        if (!differ && !(groups[g] & recolour)) continue;
        convert(g, differ ? src : seen);
        if (differ) {
          std::memcpy(seen + g * 8, src + g * 8, 8);
          rgbStaleRows_[y] = 1;
          renumbered = true;
        }
      }
    }
    unsigned colours = 0;
    for (int g = 0; g < kGroups; ++g) colours |= groups[g];
    rowColours_[y] = static_cast<uint16_t>(colours);
    int exact = spans.Finish();
    if (!valid_) exact_[0] = {0, kW - 1}, exact = 1;  // all of it anew
    // The spans as they are, for the scaler; joined where they are close
    // for the rectangles.
    rowSpans_.insert(rowSpans_.end(), exact_.begin(), exact_.begin() + exact);
    spanCount_ = 0;
    for (int i = 0; i < exact; ++i) {
      if (spanCount_ > 0 &&
          exact_[i].first - spans_[spanCount_ - 1].last - 1 <= kRectCost) {
        spans_[spanCount_ - 1].last = exact_[i].last;
      } else {
        spans_[spanCount_++] = exact_[i];
      }
    }
    if (spanCount_ > 0) Gather(y);
  }
  rowStart_[kH] = static_cast<int>(rowSpans_.size());
  for (const Open& r : open_)
    changes_.push_back(
        {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1});
  // Hundreds of specks all over are sent as the area that holds them: one
  // piece costs the window system less than that many.
  if (changes_.size() > kMaxRects) {
    FrameRect all = Bounds(changes_);
    changes_.assign(1, all);
  }
  std::sort(changes_.begin(), changes_.end(),
            [](const FrameRect& a, const FrameRect& b) {
              return a.y != b.y ? a.y < b.y : a.x < b.x;
            });
  valid_ = true;
  lastRecoloured_ = renumbered ? 0 : changedColours;
  return changes_;
}

// ---- Crisp scaler ----
std::vector<CrispScaler::Tap> CrispScaler::Taps(int in, int out) {
  // The nearest pre-scale: the least whole multiple of the source at least
  // as large as the output (at most 8), then a linear sample of it at each
  // output pixel's centre, in 1/256ths of a pre-scaled pixel.
  int64_t s = std::clamp((out + in - 1) / in, 1, 8);
  int64_t pre = in * s;
  std::vector<Tap> taps(static_cast<size_t>(std::max(out, 0)));
  for (int d = 0; d < out; ++d) {
    int64_t u = (2 * d + 1) * pre * 256 / (2 * int64_t{out}) - 128;
    u = std::clamp<int64_t>(u, 0, (pre - 1) * 256);
    int64_t p0 = u >> 8, p1 = std::min(p0 + 1, pre - 1);
    Tap t{static_cast<int>(p0 / s), static_cast<int>(p1 / s),
          static_cast<int>(u & 255)};
    if (t.i0 == t.i1 || t.w == 0) t.i1 = t.i0, t.w = 0;
    taps[d] = t;
  }
  return taps;
}

namespace {

// For each source pixel, the first output pixel whose taps reach it or a
// later one, and the last whose taps reach it or an earlier one: taps only
// move forward, so the output pixels reaching first..last run from
// from[first] to to[last] (none when that is backwards).
void Reaches(const std::vector<CrispScaler::Tap>& taps, int in,
             std::vector<int>* from, std::vector<int>* to) {
  int out = static_cast<int>(taps.size());
  from->resize(in);
  to->resize(in);
  for (int i = 0, o = 0; i < in; ++i) {
    while (o < out && taps[o].i1 < i) ++o;
    (*from)[i] = o;
  }
  for (int i = in - 1, o = out - 1; i >= 0; --i) {
    while (o >= 0 && taps[o].i0 > i) --o;
    (*to)[i] = o;
  }
}

}  // namespace

void CrispScaler::Configure(int outW, int outH) {
  outW_ = std::max(outW, 0);
  outH_ = std::max(outH, 0);
  xTaps_ = Taps(kW, outW_);
  xNearest_ = std::all_of(xTaps_.begin(), xTaps_.end(),
                          [](const Tap& t) { return t.w == 0; });
  yTaps_ = Taps(kH, outH_);
  Reaches(xTaps_, kW, &xFrom_, &xTo_);
  Reaches(yTaps_, kH, &yFrom_, &yTo_);
  rows_.assign(static_cast<size_t>(outW_) * kH, 0);
  fresh_ = true;
}

template <class Pixel>
void CrispScaler::AcrossFrom(Pixel pixel, uint32_t* row, int dx0, int dx1) {
  if (xNearest_) {
    for (int d = dx0; d <= dx1; ++d) row[d] = pixel(xTaps_[d].i0);
  } else {
    for (int d = dx0; d <= dx1; ++d) {
      const Tap& t = xTaps_[d];
      row[d] = t.w ? Mix(pixel(t.i0), pixel(t.i1), t.w) : pixel(t.i0);
    }
  }
}

void CrispScaler::Across(const FrameSource& src, int y, int dx0, int dx1) {
  uint32_t* row = &rows_[static_cast<size_t>(y) * outW_];
  if (src.rgb) {
    const uint32_t* p = src.rgb + y * kW;
    if (outW_ == kW) {
      std::memcpy(row + dx0, p + dx0, (dx1 - dx0 + 1) * 4u);
    } else {
      AcrossFrom([p](int i) { return p[i]; }, row, dx0, dx1);
    }
  } else {
    const uint8_t* c = src.colours + y * kW;
    const uint32_t* lut = src.lut;
    AcrossFrom([c, lut](int i) { return lut[c[i] & 15u]; }, row, dx0, dx1);
  }
}

void CrispScaler::Down(int o, int dx0, int dx1, uint32_t* out, int outPitch) {
  size_t n = static_cast<size_t>(dx1 - dx0 + 1);
  const Tap& t = yTaps_[o];
  const uint32_t* a = &rows_[static_cast<size_t>(t.i0) * outW_ + dx0];
  uint32_t* dst = out + static_cast<ptrdiff_t>(o) * outPitch + dx0;
  // Most runs are a few pixels (the reach of a small change): those are done
  // a pixel at a time, with no call or vector set-up to pay for.
  constexpr size_t kShort = 16;
  if (!t.w) {
    if (n >= kShort) {
      std::memcpy(dst, a, n * 4);
    } else {
      for (size_t i = 0; i < n; ++i) dst[i] = a[i];
    }
    return;
  }
  const uint32_t* b = &rows_[static_cast<size_t>(t.i1) * outW_ + dx0];
  if (n >= kShort) {
    MixRows(reinterpret_cast<const uint8_t*>(a),
            reinterpret_cast<const uint8_t*>(b), t.w,
            reinterpret_cast<uint8_t*>(dst), n * 4);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = Mix(a[i], b[i], t.w);
  }
}

const FrameRects& CrispScaler::Scale(FrameSource frame,
                                     const FrameRects& changed, uint32_t* out,
                                     int outPitch,
                                     const ShownFrame* rowChanges) {
  static const FrameRects kWhole = {{0, 0, kW, kH}};
  const FrameRects& parts = fresh_ ? kWhole : changed;
  touched_.clear();
  if (outW_ == 0 || outH_ == 0) return touched_;
  bool exact = rowChanges && !fresh_;
  fresh_ = false;
  // What the parts reach in the output.
  for (const FrameRect& c : parts) {
    if (c.Empty()) continue;
    int dx0 = xFrom_[c.x], dx1 = xTo_[c.x + c.w - 1];
    int dy0 = yFrom_[c.y], dy1 = yTo_[c.y + c.h - 1];
    if (dx1 < dx0 || dy1 < dy0) continue;
    touched_.push_back({dx0, dy0, dx1 - dx0 + 1, dy1 - dy0 + 1});
    if (exact) continue;
    // Across: the changed source rows over the output columns they reach.
    // The rest of the cache still holds what its unchanged pixels give, so
    // every output row read below is current.
    for (int y = c.y; y < c.y + c.h; ++y) Across(frame, y, dx0, dx1);
  }
  if (exact) {
    ScaleRowChanges(frame, *rowChanges, out, outPitch);
    return touched_;
  }
  // Then down: every output row a part reaches, from the cache.
  for (const FrameRect& r : touched_)
    for (int o = r.y; o < r.y + r.h; ++o)
      Down(o, r.x, r.x + r.w - 1, out, outPitch);
  return touched_;
}

// Only the output pixels that sample a changed source pixel: across, each
// changed span of a row over the output columns it reaches; then down, each
// output row that reads a changed row, over the columns changed in either
// of the two rows it mixes.
void CrispScaler::ScaleRowChanges(const FrameSource& frame, const ShownFrame& f,
                                  uint32_t* out, int outPitch) {
  reach_.clear();
  for (int y = 0; y < kH; ++y) {
    reachStart_[y] = static_cast<int>(reach_.size());
    for (const ShownFrame::Span& s : f.RowChanges(y)) {
      int dx0 = xFrom_[s.first], dx1 = xTo_[s.last];
      if (dx1 < dx0) continue;
      Across(frame, y, dx0, dx1);
      // Spans next to each other in the source may share an output column.
      if (static_cast<int>(reach_.size()) > reachStart_[y] &&
          dx0 <= reach_.back().last + 1) {
        reach_.back().last = std::max(reach_.back().last, dx1);
      } else {
        reach_.push_back({dx0, dx1});
      }
    }
  }
  reachStart_[kH] = static_cast<int>(reach_.size());
  auto reachOf = [&](int y) {
    return std::span<const ShownFrame::Span>(
        reach_.data() + reachStart_[y],
        static_cast<size_t>(reachStart_[y + 1] - reachStart_[y]));
  };
  int done = -1;  // output rows up to here are redone
  for (int y = 0; y < kH; ++y) {
    if (reachStart_[y] == reachStart_[y + 1]) continue;
    for (int o = std::max(yFrom_[y], done + 1); o <= yTo_[y]; ++o) {
      const Tap& t = yTaps_[o];
      auto a = reachOf(t.i0);
      auto b =
          t.i1 != t.i0 ? reachOf(t.i1) : std::span<const ShownFrame::Span>();
      // The union of the two rows' columns, left to right.
      size_t i = 0, j = 0;
      while (i < a.size() || j < b.size()) {
        ShownFrame::Span run =
            j >= b.size() || (i < a.size() && a[i].first <= b[j].first)
                ? a[i++]
                : b[j++];
        for (;;) {
          if (i < a.size() && a[i].first <= run.last + 1) {
            run.last = std::max(run.last, a[i++].last);
          } else if (j < b.size() && b[j].first <= run.last + 1) {
            run.last = std::max(run.last, b[j++].last);
          } else {
            break;
          }
        }
        Down(o, run.first, run.last, out, outPitch);
      }
      done = o;
    }
  }
}
