// The shown frame with its change tracking, and the crisp scaler that
// redoes only the part of the window a change reaches.
#include "platform/sdl/frame.h"

#include <algorithm>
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

}  // namespace

FrameRect LetterboxRect(int windowW, int windowH) {
  int w = std::min(windowW, windowH * 4 / 3), h = w * 3 / 4;
  return {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

// ---- Shown frame ----
ShownFrame::ShownFrame() : video_(kW * kH), rowColours_(kH), rgb_(kW * kH) {}

bool ShownFrame::Differs(const uint8_t* video, const uint8_t* palette,
                         const uint8_t* dac) const {
  return !valid_ || std::memcmp(palette_.data(), palette, 16) ||
         std::memcmp(dac_.data(), dac, 768) ||
         std::memcmp(video_.data(), video, video_.size());
}

FrameRect ShownFrame::Update(const uint8_t* video, const uint8_t* palette,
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

  int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
  for (int y = 0; y < kH; ++y) {
    const uint8_t* src = video + y * kW;
    uint8_t* seen = &video_[y * kW];
    bool same = valid_ && std::memcmp(src, seen, kW) == 0;
    // A row whose colour numbers are unchanged changes only where it
    // holds a colour whose value changed.
    if (same && !(rowColours_[y] & changedColours)) continue;
    uint32_t* shown = &rgb_[y * kW];
    unsigned colours = 0;
    int first = valid_ ? kW : 0, last = valid_ ? -1 : kW - 1;
    for (int x = 0; x < kW; ++x) {
      unsigned v = src[x] & 15u;
      colours |= 1u << v;
      uint32_t c = lut[v];
      if (c != shown[x]) {
        first = std::min(first, x);
        last = x;
        shown[x] = c;
      }
    }
    rowColours_[y] = static_cast<uint16_t>(colours);
    if (!same) std::memcpy(seen, src, kW);
    if (last < first) continue;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  valid_ = true;
  if (x1 < x0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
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
  yTaps_ = Taps(kH, outH_);
  rows_.assign(static_cast<size_t>(outW_) * kH, 0);
  fresh_ = true;
}

namespace {

// The output pixels whose taps reach source pixels first..last: taps only
// move forward, so they form one run.
void Reach(const std::vector<CrispScaler::Tap>& taps, int first, int last,
           int* from, int* to) {
  int n = static_cast<int>(taps.size());
  int a = 0;
  while (a < n && taps[a].i1 < first) ++a;
  int b = n - 1;
  while (b >= a && taps[b].i0 > last) --b;
  *from = a;
  *to = b;
}

}  // namespace

FrameRect CrispScaler::Scale(const uint32_t* frame, FrameRect changed,
                             uint32_t* out, int outPitch) {
  if (fresh_) changed = {0, 0, kW, kH};
  if (changed.Empty() || outW_ == 0 || outH_ == 0) return {};
  fresh_ = false;
  int dx0, dx1, dy0, dy1;
  Reach(xTaps_, changed.x, changed.x + changed.w - 1, &dx0, &dx1);
  Reach(yTaps_, changed.y, changed.y + changed.h - 1, &dy0, &dy1);
  if (dx1 < dx0 || dy1 < dy0) return {};

  // Across: the changed source rows, over the output columns they reach.
  // The other rows of the cache still hold what their unchanged pixels give.
  for (int y = changed.y; y < changed.y + changed.h; ++y) {
    const uint32_t* src = frame + y * kW;
    uint32_t* row = &rows_[static_cast<size_t>(y) * outW_];
    for (int d = dx0; d <= dx1; ++d) {
      const Tap& t = xTaps_[d];
      row[d] = t.w ? Mix(src[t.i0], src[t.i1], t.w) : src[t.i0];
    }
  }
  // Down: every output row the change reaches, from the cache.
  size_t n = static_cast<size_t>(dx1 - dx0 + 1);
  for (int o = dy0; o <= dy1; ++o) {
    const Tap& t = yTaps_[o];
    const uint32_t* a = &rows_[static_cast<size_t>(t.i0) * outW_ + dx0];
    uint32_t* dst = out + static_cast<ptrdiff_t>(o) * outPitch + dx0;
    if (!t.w) {
      std::memcpy(dst, a, n * 4);
      continue;
    }
    const uint32_t* b = &rows_[static_cast<size_t>(t.i1) * outW_ + dx0];
    for (size_t d = 0; d < n; ++d) dst[d] = Mix(a[d], b[d], t.w);
  }
  return {dx0, dy0, dx1 - dx0 + 1, dy1 - dy0 + 1};
}
