// The machine core: the colour path from colour number to shown RGB, the
// 15-keystroke BIOS buffer, and the random generator's reseed.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/video.h"

namespace {

class MachineTest : public testing::Test {
 protected:
  void SetUp() override { PcUseHeadless(); }
  static std::vector<uint8_t> Shown() {
    std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
    PcRenderShown(rgb.data());
    return rgb;
  }
};

// ---- Colour path ----

TEST_F(MachineTest, DefaultColoursShowAsTheSixteenEgaColours) {
  struct Rgb {
    int r, g, b;
  };
  // The 16 colours of the default palette, 8-bit.
  const Rgb expected[16] = {
      {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
      {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
      {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  for (int c = 0; c < 16; ++c) PokeVideo(c, 0, static_cast<uint8_t>(c));
  std::vector<uint8_t> rgb = Shown();
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE("colour " + std::to_string(c));
    EXPECT_EQ(rgb[c * 3 + 0], expected[c].r);
    EXPECT_EQ(rgb[c * 3 + 1], expected[c].g);
    EXPECT_EQ(rgb[c * 3 + 2], expected[c].b);
  }
}

TEST_F(MachineTest, PaletteRegisterAndDacBothSteerTheShownColour) {
  PokeVideo(0, 0, 4);
  // Register 4 now picks DAC entry 9 (secondary blue + primary blue).
  PcSetPaletteRegister(4, 9);
  EXPECT_EQ(Shown()[2], 255);
  // Rewriting DAC entry 9 changes what colour 4 shows; 6-bit values are
  // kept to 6 bits.
  uint8_t dac[768];
  PcGetDac(dac);
  dac[9 * 3 + 0] = 63;
  dac[9 * 3 + 1] = 0x40 | 21;  // high bits are dropped
  dac[9 * 3 + 2] = 0;
  PcSetDac(dac);
  std::vector<uint8_t> rgb = Shown();
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 85);
  EXPECT_EQ(rgb[2], 0);
  // Entries above 63 start black, and the register keeps 6 bits.
  PcGetDac(dac);
  EXPECT_EQ(dac[64 * 3] | dac[64 * 3 + 1] | dac[255 * 3 + 2], 0);
  PcSetPaletteRegister(4, 0xFF);
  EXPECT_EQ(PcPaletteRegister(4), 63);
}

TEST_F(MachineTest, ResetRestoresDefaultPaletteAndDac) {
  PcSetPaletteRegister(1, 0);
  uint8_t black[768] = {};
  PcSetDac(black);
  PcUseHeadless();
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(PcPaletteRegister(i), PcDefaultPaletteRegisters()[i]);
  const uint8_t expected[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(PcDefaultPaletteRegisters()[i], expected[i]);
  uint8_t dac[768];
  PcGetDac(dac);
  EXPECT_EQ(dac[20 * 3 + 0], 42);  // brown: red 42, green 21, blue 0
  EXPECT_EQ(dac[20 * 3 + 1], 21);
  EXPECT_EQ(dac[20 * 3 + 2], 0);
}

// ---- Writing video memory ----

// Nothing but a PcVideoWrite can change video memory: the pointer every
// reader gets is read-only.
static_assert(std::is_same_v<decltype(PcVideoMemory()), const uint8_t*>);

// A writer notes its rectangle (cut to the screen) and changes no pixel
// outside it, whatever it is asked to write, so that the rows and columns
// noted always hold every change.
TEST_F(MachineTest, AVideoWriteNotesItsRectangleAndWritesOnlyInsideIt) {
  using Op = PcVideoWrite::Op;
  struct Case {
    const char* intent;
    int top, bottom, left, right;
    int y0, y1, x0, x1;  // the rectangle noted and written; y0 > y1: none
  };
  const Case cases[] = {
      {"a rectangle inside the screen", 10, 12, 100, 103, 10, 12, 100, 103},
      {"corners given in either order", 12, 10, 103, 100, 10, 12, 100, 103},
      {"cut at the top left", -3, 1, -8, 2, 0, 1, 0, 2},
      {"cut at the bottom right", 348, 400, 637, 900, 348, 349, 637, 639},
      {"wholly off the screen", 400, 410, 5, 9, 1, 0, 1, 0},
      {"columns off the screen", 5, 9, -20, -1, 1, 0, 1, 0},
  };
  const std::vector<uint8_t> ones(kScreenWidth + 40, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    PcUseHeadless();
    uint64_t seen = 0;
    PcRowColumns written[kScreenHeight];
    PcTakeVideoRows(&seen, written);
    {
      PcVideoWrite w(c.top, c.bottom, c.left, c.right);
      // Every way of writing, each aimed at the whole screen and past it.
      for (int y = -2; y < kScreenHeight + 2; ++y) {
        w.Set(-1, y, 9);
        w.Set(kScreenWidth, y, 9);
        for (int x = 0; x < kScreenWidth; x += 3) w.Set(x, y, 2);
        for (int x = 1; x < kScreenWidth; x += 3) w.Xor(x, y, 4);
        w.Fill(y, -10, kScreenWidth + 10, 8);
        w.Put(-20, y, ones.data(), static_cast<int>(ones.size()), Op::kOr);
      }
    }
    PcTakeVideoRows(&seen, written);
    const uint8_t* video = PcVideoMemory();
    int wrongPixels = 0, wrongRows = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      const bool row = y >= c.y0 && y <= c.y1;
      if (row ? written[y].first != c.x0 || written[y].last != c.x1
              : written[y].Written())
        ++wrongRows;
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool inside = row && x >= c.x0 && x <= c.x1;
        wrongPixels += video[y * kScreenWidth + x] != (inside ? 9 : 0);
      }
    }
    EXPECT_EQ(wrongRows, 0) << "rows noted other than the rectangle";
    EXPECT_EQ(wrongPixels, 0) << "pixels other than the rectangle's 8 | 1";
  }
}

// Put combines each colour number with the one there as the picture
// operations do: copy, exclusive or, or, and, and the inverse in 4 bits.
TEST_F(MachineTest, AVideoWritePutsARowByEachOperation) {
  using Op = PcVideoWrite::Op;
  struct Case {
    const char* intent;
    Op op;
    uint8_t expected[4];
  };
  const uint8_t there[4] = {0, 5, 12, 15}, put[4] = {3, 6, 10, 0};
  const Case cases[] = {
      {"copy", Op::kCopy, {3, 6, 10, 0}}, {"xor", Op::kXor, {3, 3, 6, 15}},
      {"or", Op::kOr, {3, 7, 14, 15}},    {"and", Op::kAnd, {0, 4, 8, 0}},
      {"not", Op::kNot, {12, 9, 5, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    PcVideoWrite w(7, 7, 200, 203);
    w.Put(200, 7, there, 4);
    w.Put(200, 7, put, 4, c.op);
    const uint8_t* row = PcVideoMemory() + 7 * kScreenWidth + 200;
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4),
              std::vector<uint8_t>(c.expected, c.expected + 4));
  }
}

// ---- Keyboard buffer ----

TEST_F(MachineTest, BufferHoldsFifteenKeystrokesAndDropsTheSixteenth) {
  for (int i = 0; i < kKeyBufferSize; ++i)
    EXPECT_TRUE(PcKeyBufferPut({static_cast<uint8_t>('a' + i), 0}));
  EXPECT_FALSE(PcKeyBufferPut({'z', 0}));
  EXPECT_EQ(PcKeyBufferCount(), 15);
  for (int i = 0; i < kKeyBufferSize; ++i) EXPECT_EQ(PcReadKey(), 'a' + i);
  EXPECT_FALSE(PcKeyPressed());
  // The ring wraps: room again after reading.
  EXPECT_TRUE(PcKeyBufferPut({'x', 0}));
  EXPECT_EQ(PcReadKey(), 'x');
}

TEST_F(MachineTest, ExtendedKeyIsOneKeystrokeReadAsZeroThenScanCode) {
  for (int i = 0; i < kKeyBufferSize; ++i)
    ASSERT_TRUE(PcKeyBufferPut({0, static_cast<uint8_t>(59 + i % 10)}));
  EXPECT_EQ(PcReadKey(), 0);
  // The scan code waits outside the buffer: a key is still "pressed".
  EXPECT_TRUE(PcKeyPressed());
  EXPECT_EQ(PcKeyBufferCount(), 14);
  EXPECT_EQ(PcReadKey(), 59);
  EXPECT_EQ(PcReadKey(), 0);
  EXPECT_EQ(PcReadKey(), 60);
}

TEST_F(MachineTest, BlockingReadOnEmptyBufferWithoutScriptEndsTheRun) {
  try {
    PcReadKey();
    FAIL() << "PcReadKey returned on an empty buffer";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

// ---- Random numbers ----

TEST_F(MachineTest, SameTimeOfDaySameDraws) {
  auto draws = [] {
    std::vector<int> v;
    for (int i = 0; i < 50; ++i) v.push_back(PcRandom(1000));
    return v;
  };
  PcHeadlessSetClock(9, 30, 15, 42);
  PcRandomize();
  std::vector<int> first = draws();
  PcUseHeadless();
  PcHeadlessSetClock(9, 30, 15, 42);
  PcRandomize();
  EXPECT_EQ(draws(), first);
  PcHeadlessSetClock(9, 30, 15, 43);
  PcRandomize();
  EXPECT_NE(draws(), first);
}

TEST_F(MachineTest, RandomStaysInRangeAndReachesBothEnds) {
  EXPECT_EQ(PcRandom(0), 0);
  EXPECT_EQ(PcRandom(-5), 0);
  int seen[7] = {};
  for (int i = 0; i < 7000; ++i) {
    int r = PcRandom(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    ++seen[r];
  }
  // Uniform enough: every value within 20 % of its share.
  for (int c : seen) {
    EXPECT_GT(c, 800);
    EXPECT_LT(c, 1200);
  }
}

}  // namespace
