// The machine core: the colour path from colour number to shown RGB, the
// 15-keystroke BIOS buffer, and the random generator's reseed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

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
  uint8_t* video = PcVideoMemory();
  for (int c = 0; c < 16; ++c) video[c] = static_cast<uint8_t>(c);
  std::vector<uint8_t> rgb = Shown();
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE("colour " + std::to_string(c));
    EXPECT_EQ(rgb[c * 3 + 0], expected[c].r);
    EXPECT_EQ(rgb[c * 3 + 1], expected[c].g);
    EXPECT_EQ(rgb[c * 3 + 2], expected[c].b);
  }
}

TEST_F(MachineTest, PaletteRegisterAndDacBothSteerTheShownColour) {
  PcVideoMemory()[0] = 4;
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
