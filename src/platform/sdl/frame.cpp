// The shown frame with its change tracking, and the crisp scaler that
// redoes only the part of the window a change reaches.
#include "platform/sdl/frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/backend.h"

namespace {

constexpr int kW = kScreenWidth, kH = kScreenHeight;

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

// Gathers a row's changed columns, left to right, into spans: the span being
// grown lives in registers, not in the frame's memory the row loop writes.
class SpanBuilder {
 public:
  explicit SpanBuilder(ShownFrame::Span* out) : out_(out) {}
  void Note(int x) {
    if (x - last_ - 1 <= kRectCost && last_ >= 0) {
      last_ = x;
      return;
    }
    if (last_ >= 0) out_[n_++] = {first_, last_};
    first_ = last_ = x;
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

ShownFrame::ShownFrame() : video_(kW * kH), rowColours_(kH), rgb_(kW * kH) {}

bool ShownFrame::Differs(const uint8_t* video, const uint8_t* palette,
                         const uint8_t* dac) const {
  return !valid_ || std::memcmp(palette_.data(), palette, 16) ||
         std::memcmp(dac_.data(), dac, 768) ||
         std::memcmp(video_.data(), video, video_.size());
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
                                     const uint8_t* palette,
                                     const uint8_t* dac) {
  std::array<uint32_t, 16> lut;
  unsigned changedColours = 0;  // bit c: colour c now shows differently
  for (int c = 0; c < 16; ++c) {
    const uint8_t* rgb = &dac[(palette[c] & 63) * 3];
    lut[c] = 0xFF000000u | (uint32_t{PcScale6To8(rgb[0])} << 16) |
             (uint32_t{PcScale6To8(rgb[1])} << 8) | PcScale6To8(rgb[2]);
    if (!valid_ || lut[c] != lut_[c]) changedColours |= 1u << c;
  }
  std::memcpy(palette_.data(), palette, 16);
  std::memcpy(dac_.data(), dac, 768);
  lut_ = lut;

  changes_.clear();
  open_.clear();
  for (int y = 0; y < kH; ++y) {
    const uint8_t* src = video + y * kW;
    uint8_t* seen = &video_[y * kW];
    // A row holding a colour whose value changed is looked at whole; any
    // other row only where its colour numbers changed.
    bool recolour = !valid_ || (rowColours_[y] & changedColours);
    if (!recolour && std::memcmp(src, seen, kW) == 0) continue;
    uint32_t* shown = &rgb_[y * kW];
    SpanBuilder spans(spans_.data());
    // The row is converted 8 pixels at a time, and 8 are written back when
    // any of them shows a new colour.
    auto convert = [&](int x, unsigned* colours) {
      uint32_t c[8];
      for (int k = 0; k < 8; ++k) {
        unsigned v = src[x + k] & 15u;
        *colours |= 1u << v;
        c[k] = lut[v];
      }
      if (std::memcmp(c, shown + x, sizeof c) == 0) return;
      int first = 0, last = 7;
      while (c[first] == shown[x + first]) ++first;
      while (c[last] == shown[x + last]) --last;
      // Within 8 pixels any gap is small: one span takes them all.
      spans.Note(x + first);
      spans.Note(x + last);
      std::memcpy(shown + x, c, sizeof c);
    };
    if (recolour) {
      unsigned colours = 0;  // the colours the row holds, exactly
      for (int x = 0; x < kW; x += 8) convert(x, &colours);
      rowColours_[y] = static_cast<uint16_t>(colours);
      std::memcpy(seen, src, kW);
    } else {
      // Only where colour numbers changed. The colours of the pixels that
      // stayed are in the row's set already; it is a superset, which costs
      // at most some work after a later palette change.
      int from = FirstDifference(src, seen, kW) & ~7;
      int to = LastDifference(src, seen, kW);
      unsigned colours = rowColours_[y];
      for (int x = from; x <= to; x += 8) {
        uint64_t u, v;
        std::memcpy(&u, src + x, 8);
        std::memcpy(&v, seen + x, 8);
        if (u == v) continue;
        convert(x, &colours);
        std::memcpy(seen + x, src + x, 8);
      }
      rowColours_[y] = static_cast<uint16_t>(colours);
    }
    spanCount_ = spans.Finish();
    if (!valid_) spans_[0] = {0, kW - 1}, spanCount_ = 1;  // all of it anew
    if (spanCount_ > 0) Gather(y);
  }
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

void CrispScaler::Configure(int outW, int outH) {
  outW_ = std::max(outW, 0);
  outH_ = std::max(outH, 0);
  xTaps_ = Taps(kW, outW_);
  xNearest_ = std::all_of(xTaps_.begin(), xTaps_.end(),
                          [](const Tap& t) { return t.w == 0; });
  yTaps_ = Taps(kH, outH_);
  rows_.assign(static_cast<size_t>(outW_) * kH, 0);
  fresh_ = true;
}

namespace {

// The output pixels whose taps reach source pixels first..last: taps only
// move forward, so they form one run.
void Reach(const std::vector<CrispScaler::Tap>& taps, int first, int last,
           int* from, int* to) {
  using Tap = CrispScaler::Tap;
  auto a = std::partition_point(taps.begin(), taps.end(),
                                [&](const Tap& t) { return t.i1 < first; });
  auto b = std::partition_point(a, taps.end(),
                                [&](const Tap& t) { return t.i0 <= last; });
  *from = static_cast<int>(a - taps.begin());
  *to = static_cast<int>(b - taps.begin()) - 1;
}

}  // namespace

const FrameRects& CrispScaler::Scale(const uint32_t* frame,
                                     const FrameRects& changed, uint32_t* out,
                                     int outPitch) {
  static const FrameRects kWhole = {{0, 0, kW, kH}};
  const FrameRects& parts = fresh_ ? kWhole : changed;
  touched_.clear();
  if (outW_ == 0 || outH_ == 0) return touched_;
  fresh_ = false;
  // Across first, for every part: the changed source rows over the output
  // columns they reach. The rest of the cache still holds what its
  // unchanged pixels give, so every output row read below is current.
  for (const FrameRect& c : parts) {
    if (c.Empty()) continue;
    int dx0, dx1, dy0, dy1;
    Reach(xTaps_, c.x, c.x + c.w - 1, &dx0, &dx1);
    Reach(yTaps_, c.y, c.y + c.h - 1, &dy0, &dy1);
    if (dx1 < dx0 || dy1 < dy0) continue;
    for (int y = c.y; y < c.y + c.h; ++y) {
      const uint32_t* src = frame + y * kW;
      uint32_t* row = &rows_[static_cast<size_t>(y) * outW_];
      if (outW_ == kW) {
        std::memcpy(row + dx0, src + dx0, (dx1 - dx0 + 1) * 4u);
      } else if (xNearest_) {
        for (int d = dx0; d <= dx1; ++d) row[d] = src[xTaps_[d].i0];
      } else {
        for (int d = dx0; d <= dx1; ++d) {
          const Tap& t = xTaps_[d];
          row[d] = t.w ? Mix(src[t.i0], src[t.i1], t.w) : src[t.i0];
        }
      }
    }
    touched_.push_back({dx0, dy0, dx1 - dx0 + 1, dy1 - dy0 + 1});
  }
  // Then down: every output row a part reaches, from the cache.
  for (const FrameRect& r : touched_) {
    size_t n = static_cast<size_t>(r.w);
    for (int o = r.y; o < r.y + r.h; ++o) {
      const Tap& t = yTaps_[o];
      const uint32_t* a = &rows_[static_cast<size_t>(t.i0) * outW_ + r.x];
      uint32_t* dst = out + static_cast<ptrdiff_t>(o) * outPitch + r.x;
      if (!t.w) {
        std::memcpy(dst, a, n * 4);
        continue;
      }
      const uint32_t* b = &rows_[static_cast<size_t>(t.i1) * outW_ + r.x];
      MixRows(reinterpret_cast<const uint8_t*>(a),
              reinterpret_cast<const uint8_t*>(b), t.w,
              reinterpret_cast<uint8_t*>(dst), n * 4);
    }
  }
  return touched_;
}
