// The shown frame's change tracking and the crisp scaler: the changed
// rectangle is exact, a palette change reaches only its colour, and a
// scaler fed only the changes paints what a full rescale paints.
#include "platform/present/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "platform/backend.h"

namespace {

constexpr int kW = kScreenWidth, kH = kScreenHeight;

struct Machine {
  std::vector<uint8_t> video = std::vector<uint8_t>(kW * kH, 0);
  uint8_t palette[16];
  uint8_t dac[768];
  Machine() {
    std::copy_n(PcDefaultPaletteRegisters(), 16, palette);
    PcDefaultDac(dac);
  }
  FrameRects Update(ShownFrame& f, const PcRowColumns* written = nullptr) {
    return f.Update(video.data(), palette, dac, written);
  }
};

void ExpectRect(FrameRect r, int x, int y, int w, int h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.w, w);
  EXPECT_EQ(r.h, h);
}

TEST(ShownFrame, ReportsExactlyTheChangedRectangle) {
  Machine m;
  ShownFrame f;
  ExpectRect(Bounds(m.Update(f)), 0, 0, kW, kH);  // all new at first
  EXPECT_TRUE(m.Update(f).empty());

  // Changes in rows apart, or far apart in one row, come separately.
  m.video[100 * kW + 30] = 4;
  m.video[120 * kW + 500] = 9;
  m.video[120 * kW + 20] = 9;
  m.video[123 * kW + 20] = 9;
  FrameRects rects = m.Update(f);
  ASSERT_EQ(rects.size(), 4u);
  ExpectRect(rects[0], 30, 100, 1, 1);
  ExpectRect(rects[1], 20, 120, 1, 1);
  ExpectRect(rects[2], 500, 120, 1, 1);
  ExpectRect(rects[3], 20, 123, 1, 1);
  EXPECT_TRUE(m.Update(f).empty());  // all of it taken in, none left
  EXPECT_EQ(f.Pixels()[100 * kW + 30], 0xFFAA0000u);   // red
  EXPECT_EQ(f.Pixels()[120 * kW + 500], 0xFF5555FFu);  // light blue

  // Drawn and undone between two presents: nothing to show.
  m.video[7] = 2;
  m.Update(f);
  m.video[200] = 5;
  m.video[200] = 0;
  m.video[7] = 2;
  EXPECT_TRUE(m.Update(f).empty());

  f.Invalidate();
  ExpectRect(Bounds(m.Update(f)), 0, 0, kW, kH);
}

TEST(ShownFrame, PaletteAndDacChangesReachOnlyTheColoursTheyChange) {
  Machine m;
  for (int x = 10; x < 20; ++x) m.video[50 * kW + x] = 3;  // the title word
  m.video[60 * kW + 300] = 3;
  for (int x = 0; x < kW; ++x) m.video[300 * kW + x] = 1;  // other colours
  ShownFrame f;
  m.Update(f);

  m.palette[3] = 36;  // a new value for colour 3
  ExpectRect(Bounds(m.Update(f)), 10, 50, 291, 11);
  EXPECT_EQ(f.Pixels()[50 * kW + 10],
            0xFF000000u | (PcScale6To8(m.dac[36 * 3]) << 16) |
                (PcScale6To8(m.dac[36 * 3 + 1]) << 8) |
                PcScale6To8(m.dac[36 * 3 + 2]));

  // A register set to the value it shows already, and a DAC entry no
  // register picks, change nothing on the screen.
  m.palette[1] = 1;
  m.dac[40 * 3] = 63;
  EXPECT_TRUE(m.Update(f).empty());

  // The DAC entry colour 1 shows: its row changes, nothing else.
  m.dac[1 * 3 + 1] = 63;
  ExpectRect(Bounds(m.Update(f)), 0, 300, kW, 1);
}

// The pixels whose shown colour differs between two frames.
std::vector<bool> ChangedPixels(const std::vector<uint32_t>& before,
                                const uint32_t* after) {
  std::vector<bool> changed(kW * kH);
  for (int i = 0; i < kW * kH; ++i) changed[i] = before[i] != after[i];
  return changed;
}

// Every changed pixel lies in a rectangle, rectangles come top to bottom,
// and each holds a change; returns how many pixels they cover together.
long CheckCover(const FrameRects& rects, const std::vector<bool>& changed) {
  std::vector<bool> covered(kW * kH);
  long area = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    const FrameRect& r = rects[i];
    EXPECT_FALSE(r.Empty());
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= kW && r.y + r.h <= kH);
    if (i > 0) {
      EXPECT_LE(rects[i - 1].y, r.y);
    }
    bool holdsChange = false;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        covered[y * kW + x] = true;
        holdsChange = holdsChange || changed[y * kW + x];
      }
    EXPECT_TRUE(holdsChange) << "rectangle " << i;
    area += static_cast<long>(r.w) * r.h;
  }
  for (int i = 0; i < kW * kH; ++i)
    if (changed[i] && !covered[i]) {
      ADD_FAILURE() << "changed pixel " << i % kW << "," << i / kW
                    << " is in no rectangle";
      break;
    }
  return area;
}

// The rectangles follow what moved: spans of a row, joined down the rows
// only where that adds few unchanged pixels.
// A colour that flickers over a picture nobody draws on: each change shows
// its pixels, those drawn in it meanwhile too, and no longer those drawn
// over.
TEST(ShownFrame, AFlickeringColourChangesExactlyItsPixelsEachTime) {
  Machine m;
  for (int x = 100; x < 140; ++x) m.video[50 * kW + x] = 3;
  ShownFrame f;
  m.Update(f);
  PcRowColumns none[kH];
  std::fill_n(none, kH, PcRowColumns{kW, -1});
  auto flicker = [&](uint8_t value) {
    m.palette[3] = value;
    return m.Update(f, none);
  };
  for (uint8_t v : {10, 11, 12}) {
    FrameRects c = flicker(v);
    ASSERT_EQ(c.size(), 1u) << int{v};
    ExpectRect(c[0], 100, 50, 40, 1);
    ASSERT_EQ(f.RowChanges(50).size(), 1u);
    EXPECT_EQ(f.RowChanges(50)[0].first, 100);
    EXPECT_EQ(f.RowChanges(50)[0].last, 139);
  }
  EXPECT_EQ(f.Pixels()[50 * kW + 120], f.Lut()[3]);

  // A pixel drawn in it far away as it changes, then flickering on.
  PcRowColumns some[kH];
  std::copy_n(none, kH, some);
  some[300] = {600, 600};
  m.video[300 * kW + 600] = 3;
  m.palette[3] = 20;
  EXPECT_EQ(m.Update(f, some).size(), 2u);
  for (uint8_t v : {21, 22}) {
    FrameRects c = flicker(v);
    ASSERT_EQ(c.size(), 2u) << int{v};
    ExpectRect(c[1], 600, 300, 1, 1);
  }

  // Drawn over with another colour while nothing flickers: from then on the
  // flicker leaves it be.
  m.video[300 * kW + 600] = 1;
  FrameRects c = m.Update(f, some);
  ASSERT_EQ(c.size(), 1u);
  ExpectRect(c[0], 600, 300, 1, 1);
  for (uint8_t v : {23, 24}) {
    c = flicker(v);
    ASSERT_EQ(c.size(), 1u) << int{v};
    ExpectRect(c[0], 100, 50, 40, 1);
  }
  EXPECT_EQ(f.Pixels()[300 * kW + 600], f.Lut()[1]);
  EXPECT_EQ(f.Pixels()[50 * kW + 100], f.Lut()[3]);

  // Another colour with no pixels changes: nothing to show.
  m.palette[5] = 9;
  EXPECT_TRUE(m.Update(f, none).empty());
}

// All black: no pixel shows a colour other than black, whatever its number.
TEST(ShownFrame, AllBlackIsWhatThePixelsShow) {
  Machine m;
  ShownFrame f;
  m.Update(f);
  EXPECT_TRUE(f.AllBlack());
  m.video[349 * kW + 639] = 4;  // one red pixel, in the last corner
  m.Update(f);
  EXPECT_FALSE(f.AllBlack());
  m.palette[4] = 0;  // red's register shows black now
  m.Update(f);
  EXPECT_TRUE(f.AllBlack());
  m.palette[4] = 4;
  m.video[349 * kW + 639] = 0;  // drawn over in black
  m.Update(f);
  EXPECT_TRUE(f.AllBlack());
}

TEST(ShownFrame, RectanglesHoldWhatMovedAndLittleElse) {
  struct Case {
    const char* intent;
    void (*draw)(std::vector<uint8_t>&, int step);
    std::vector<FrameRect> expect;  // empty: check cover and area only
    double maxAreaPerChange;        // covered pixels per changed pixel
  };
  const Case cases[] = {
      {"a 3 x 3 marker steps right",
       [](std::vector<uint8_t>& v, int step) {
         for (int y = 330; y < 333; ++y)
           for (int x = 0; x < 3; ++x) v[y * kW + 100 + step + x] = 14;
       },
       {{100, 330, 4, 3}},
       0},
      {"two changes of one row, far apart, and close ones",
       [](std::vector<uint8_t>& v, int step) {
         if (!step) return;
         v[200 * kW + 10] = 4;
         v[200 * kW + 10 + ShownFrame::kRectCost + 1] = 4;  // joins
         v[200 * kW + 600] = 4;                             // apart
       },
       {{10, 200, ShownFrame::kRectCost + 2, 1}, {600, 200, 1, 1}},
       0},
      {"a chaser on each border and a meanie between, same rows",
       [](std::vector<uint8_t>& v, int step) {
         for (int y = 0; y < 3; ++y)
           for (int x = 0; x < 3; ++x) {
             v[(150 + step + y) * kW + 8 + x] = 13;
             v[(150 + step + y) * kW + 629 + x] = 13;
             v[(150 + step + y) * kW + 300 + x] = 12;
           }
       },
       // Stepping down, each loses its top row and gains a bottom one.
       {{8, 150, 3, 1},
        {300, 150, 3, 1},
        {629, 150, 3, 1},
        {8, 153, 3, 1},
        {300, 153, 3, 1},
        {629, 153, 3, 1}},
       0},
      {"a slanted line moves down a row",
       [](std::vector<uint8_t>& v, int step) {
         for (int x = 0; x < 300; ++x)
           v[(100 + step + x / 3) * kW + 50 + x] = 12;
       },
       {},
       4},
      {"a fan of lines moves",
       [](std::vector<uint8_t>& v, int step) {
         for (int i = 0; i < 12; ++i)
           for (int x = 0; x < 200; ++x)
             v[(150 + i * 4 + step + x / 3) * kW + 50 + x] = 12;
       },
       {},
       4},
      {"specks all over come as one rectangle",
       [](std::vector<uint8_t>& v, int step) {
         if (!step) return;
         for (int y = 5; y < kH; y += 3)
           for (int x = 5; x < kW; x += 40) v[y * kW + x] = 9;
       },
       {{5, 5, kW - 40 + 1, kH - 5 - 2}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    Machine m;
    ShownFrame f;
    c.draw(m.video, 0);
    m.Update(f);
    std::vector<uint32_t> before(f.Pixels(), f.Pixels() + kW * kH);
    std::fill(m.video.begin(), m.video.end(), 0);
    c.draw(m.video, 1);
    FrameRects rects = m.Update(f);
    std::vector<bool> changed = ChangedPixels(before, f.Pixels());
    long area = CheckCover(rects, changed);
    if (!c.expect.empty()) {
      ASSERT_EQ(rects.size(), c.expect.size());
      for (size_t i = 0; i < rects.size(); ++i)
        ExpectRect(rects[i], c.expect[i].x, c.expect[i].y, c.expect[i].w,
                   c.expect[i].h);
    } else {
      long n = std::count(changed.begin(), changed.end(), true);
      EXPECT_LE(area, c.maxAreaPerChange * n) << rects.size() << " rects";
      EXPECT_GT(rects.size(), 1u);
    }
  }
}

TEST(Letterbox, FillsTheLargest4By3AreaCentred) {
  struct Case {
    int w, h, x, y, bw, bh;
  } cases[] = {
      {640, 480, 0, 0, 640, 480},        // exactly 4:3
      {1920, 1080, 240, 0, 1440, 1080},  // wide: bars left and right
      {800, 1200, 0, 300, 800, 600},     // tall: bars above and below
      {641, 480, 0, 0, 640, 480},        // an odd pixel stays black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    ExpectRect(LetterboxRect(c.w, c.h), c.x, c.y, c.bw, c.bh);
  }
}

TEST(CrispScaler, TapsAreNearestAtWholeMultiplesAndBlendOnlyAtEdges) {
  for (int k = 1; k <= 3; ++k) {
    auto taps = CrispScaler::Taps(kH, kH * k);
    for (int d = 0; d < kH * k; ++d) {
      ASSERT_EQ(taps[d].i0, d / k);
      ASSERT_EQ(taps[d].w, 0);
    }
  }
  // 350 rows to 480, 960 and 1080: every output row comes from one source
  // row, or mixes two neighbours; they move forward, covering all rows.
  for (int out : {480, 960, 1080, 240}) {
    SCOPED_TRACE(out);
    auto taps = CrispScaler::Taps(kH, out);
    int blended = 0;
    for (int d = 0; d < out; ++d) {
      const auto& t = taps[d];
      ASSERT_GE(t.i0, 0);
      ASSERT_LT(t.i1, kH);
      ASSERT_TRUE(t.i1 == t.i0 || t.i1 == t.i0 + 1);
      if (d > 0) {
        ASSERT_GE(t.i0, taps[d - 1].i0);
      }
      blended += t.w != 0;
    }
    EXPECT_EQ(taps.front().i0, 0);
    EXPECT_EQ(taps.back().i1, kH - 1);
    // Upscaled, the pre-scale keeps most rows a single source row.
    if (out > kH) {
      EXPECT_LT(blended, kH);
    }
  }
}

// Scaling only the changed rectangles, or only the changed spans of each
// row (the frame told where was written), must give what scaling the
// whole frame anew gives, at whole, fractional and shrinking sizes.
TEST(CrispScaler, PartialUpdatesMatchAFullRescale) {
  std::mt19937 rng(7);
  for (auto [w, h, exact] : {std::tuple{640, 480, false},
                             {1280, 960, false},
                             {1000, 750, false},
                             {320, 240, false},
                             {640, 480, true},
                             {1280, 960, true},
                             {1440, 1080, true},
                             {1000, 750, true},
                             {320, 240, true}}) {
    SCOPED_TRACE(testing::Message()
                 << w << "x" << h << (exact ? ", row changes" : ""));
    Machine m;
    for (auto& v : m.video) v = static_cast<uint8_t>(rng() % 16);
    ShownFrame frame;
    CrispScaler partial;
    partial.Configure(w, h);
    std::vector<uint32_t> out(static_cast<size_t>(w + 3) * h, 0x12345678u);
    partial.Scale(FrameSource(frame), m.Update(frame), out.data(), w + 3);
    for (int round = 0; round < 24; ++round) {
      const std::vector<uint8_t> before = m.video;
      // Small boxes of new colours here and there, a slanted line, specks
      // far apart along rows, or a palette change (with specks, too).
      if (round % 6 == 5) {
        m.palette[rng() % 16] = static_cast<uint8_t>(rng() % 64);
        for (int speck = 0; speck < 40; ++speck)
          m.video[rng() % (kW * kH)] = static_cast<uint8_t>(rng() % 16);
      } else if (round % 6 == 4) {
        m.palette[rng() % 16] = static_cast<uint8_t>(rng() % 64);
      } else if (round % 6 == 3) {
        int x0 = static_cast<int>(rng() % (kW - 200));
        int y0 = static_cast<int>(rng() % (kH - 70));
        auto c = static_cast<uint8_t>(rng() % 16);
        for (int x = 0; x < 200; ++x) m.video[(y0 + x / 3) * kW + x0 + x] = c;
      } else if (round % 6 == 2) {
        for (int speck = 0; speck < 40; ++speck)
          m.video[(rng() % 8 + 100) * kW + rng() % kW] =
              static_cast<uint8_t>(rng() % 16);
      } else {
        for (int box = 0; box < 3; ++box) {
          int x = static_cast<int>(rng() % kW);
          int y = static_cast<int>(rng() % kH);
          for (int dy = 0; dy < 6 && y + dy < kH; ++dy)
            for (int dx = 0; dx < 9 && x + dx < kW; ++dx)
              m.video[(y + dy) * kW + x + dx] =
                  static_cast<uint8_t>(rng() % 16);
        }
      }
      // Where was written: around the columns that changed and, as a
      // drawing may well write what was there, some columns that did not.
      PcRowColumns written[kH];
      for (int y = 0; y < kH; ++y) {
        const uint8_t *was = &before[y * kW], *is = &m.video[y * kW];
        int first = 0, last = kW - 1;
        while (first < kW && was[first] == is[first]) ++first;
        while (last >= 0 && was[last] == is[last]) --last;
        auto more = [&] { return static_cast<int>(rng() % 20); };
        if (first <= last) {
          written[y] = {static_cast<int16_t>(std::max(first - more(), 0)),
                        static_cast<int16_t>(std::min(last + more(), kW - 1))};
        } else if (rng() % 8 == 0) {
          const int x = static_cast<int>(rng() % kW);
          written[y] = {static_cast<int16_t>(x),
                        static_cast<int16_t>(std::min(x + more(), kW - 1))};
        } else {
          written[y] = {kW, -1};
        }
      }
      FrameRects changed = m.Update(frame, exact ? written : nullptr);
      // The window's way reads the colour numbers; the other the 32-bit
      // frame, which is then made from the changes of every round.
      FrameRects touched =
          exact ? partial.Scale(FrameSource(frame), changed, out.data(), w + 3,
                                &frame)
                : partial.Scale(frame.Pixels(), changed, out.data(), w + 3);
      ShownFrame fresh;
      m.Update(fresh);
      if (changed.empty()) {
        EXPECT_TRUE(touched.empty());
      }
      // The expected picture, from a fresh conversion; the frame's own
      // 32-bit copy, brought up to date now and then, must be the same.
      CrispScaler full;
      full.Configure(w, h);
      std::vector<uint32_t> expect(static_cast<size_t>(w) * h);
      full.Scale(fresh.Pixels(), {}, expect.data(), w);
      if (!exact || round % 5 == 4) {
        ASSERT_TRUE(std::equal(frame.Pixels(), frame.Pixels() + kW * kH,
                               fresh.Pixels()))
            << "frame after round " << round;
      }
      int wrong = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          wrong += out[static_cast<size_t>(y) * (w + 3) + x] !=
                   expect[static_cast<size_t>(y) * w + x];
        // The padding past each output row is never written.
        for (int x = w; x < w + 3; ++x)
          ASSERT_EQ(out[static_cast<size_t>(y) * (w + 3) + x], 0x12345678u);
      }
      ASSERT_EQ(wrong, 0) << "after round " << round;
    }
  }
}

TEST(CrispScaler, AnEdgeStaysSharpAtFractionalSizes) {
  // Black above white: down any column the picture only brightens, from
  // black to white, with at most one mixed row at the edge.
  Machine m;
  for (int y = kH / 2; y < kH; ++y)
    for (int x = 0; x < kW; ++x) m.video[y * kW + x] = 15;
  ShownFrame frame;
  frame.Update(m.video.data(), m.palette, m.dac);
  for (int h : {480, 750, 1080}) {
    SCOPED_TRACE(h);
    int w = h * 4 / 3;
    CrispScaler s;
    s.Configure(w, h);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    s.Scale(frame.Pixels(), {}, out.data(), w);
    int mixed = 0;
    uint32_t last = 0;
    for (int y = 0; y < h; ++y) {
      uint32_t p = out[static_cast<size_t>(y) * w + w / 2];
      uint32_t level = p & 0xFF;
      EXPECT_EQ(p, 0xFF000000u | level * 0x010101u);  // grey, opaque
      EXPECT_GE(level, last);
      last = level;
      mixed += level != 0 && level != 255;
    }
    EXPECT_LE(mixed, 1);
    EXPECT_EQ(out.front(), 0xFF000000u);
    EXPECT_EQ(out.back(), 0xFFFFFFFFu);
  }
}

}  // namespace
