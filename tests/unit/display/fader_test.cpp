// The palette fader on the DAC: the read-back quirk, blackout, the fade-in
// steps and the fade-out halvings, each write at its own retrace.
#include "display/fader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/flow_support.h"

namespace {

constexpr int kWhiteRed = 63 * 3;  // red of DAC entry 63: 63 by default
constexpr int kGreyRed = 7 * 3;    // red of DAC entry 7: 42 by default

// Retraces waited for between two clock readings (70 Hz frames crossed).
int Retraces(uint64_t t0, uint64_t t1) {
  return static_cast<int>(t1 * kRetraceHz / 1'000'000 -
                          t0 * kRetraceHz / 1'000'000);
}

class FaderTest : public testing::Test {
 protected:
  void SetUp() override {
    PcUseHeadless();
    InitFader();
    ASSERT_EQ(InitGraph(), 0);
  }
  // Runs `body` and returns the successive values that DAC byte `at` showed
  // (consecutive repeats folded), sampled every millisecond by a script.
  std::vector<int> Watch(int at, const std::function<void()>& body) {
    flowtest::ScratchDir dir;
    std::vector<int> seen;
    auto sample = [&] {
      uint8_t dac[768];
      PcGetDac(dac);
      if (seen.empty() || seen.back() != dac[at]) seen.push_back(dac[at]);
    };
    PcSetStateWriter([&](std::ostream&) { sample(); });
    std::string script;
    for (int i = 0; i < 400; ++i) script += "state s.txt\nwait 1\n";
    script += "wait 100000\n";
    std::string error;
    EXPECT_TRUE(PcHeadlessLoadScript(script, &error)) << error;
    body();
    sample();  // the last write, which no later retrace shows to the script
    PcSetStateWriter(nullptr);
    return seen;
  }
};

TEST_F(FaderTest, ReadBackKeepsTheTailOfTheWorkingTable) {
  uint8_t dac[768];
  for (int j = 0; j < 768; ++j) dac[j] = static_cast<uint8_t>(j % 61);
  PcSetDac(dac);
  FadeWorking.fill(77);
  const uint64_t t0 = PcMicros();
  ReadDac();
  EXPECT_EQ(Retraces(t0, PcMicros()), 1);
  for (int j = 0; j < 764; ++j) ASSERT_EQ(FadeWorking[j], dac[j]) << j;
  // The blue of entry 254 and all of entry 255 keep their earlier values.
  for (int j = 764; j < 768; ++j) EXPECT_EQ(FadeWorking[j], 77) << j;
}

TEST_F(FaderTest, BlackoutCapturesAndBlacksOutInOneWrite) {
  uint8_t before[768];
  PcGetDac(before);
  const uint64_t t0 = PcMicros();
  PaletteBlackout();
  EXPECT_EQ(Retraces(t0, PcMicros()), 2) << "one read, one write";
  uint8_t dac[768];
  PcGetDac(dac);
  for (int j = 0; j < 768; ++j) ASSERT_EQ(dac[j], 0) << j;
  for (int j = 0; j < 764; ++j) ASSERT_EQ(FadeSaved[j], before[j]) << j;
}

TEST_F(FaderTest, FadeInRisesInEqualSteps) {
  PaletteBlackout();
  uint64_t t0 = 0;
  const auto white = Watch(kWhiteRed, [&] {
    t0 = PcMicros();
    PaletteFadeIn(5);
  });
  EXPECT_EQ(Retraces(t0, PcMicros()), 6) << "six writes";
  EXPECT_EQ(white, (std::vector<int>{0, 13, 25, 38, 50, 63}));
  PaletteBlackout();
  const auto grey = Watch(kGreyRed, [] { PaletteFadeIn(5); });
  EXPECT_EQ(grey, (std::vector<int>{0, 8, 17, 25, 34, 42}));
}

TEST_F(FaderTest, FadeOutHalvesUntilFullWhiteWouldReachZero) {
  uint8_t full[768];
  PcGetDac(full);
  PaletteBlackout();
  PaletteFadeIn(1);
  uint64_t t0 = 0;
  const auto white = Watch(kWhiteRed, [&] {
    t0 = PcMicros();
    PaletteFadeOut(50);
  });
  EXPECT_EQ(Retraces(t0, PcMicros()), 5) << "five writes";
  EXPECT_EQ(white, (std::vector<int>{63, 31, 15, 7, 3, 1}));
  PcSetDac(full);
  PaletteBlackout();
  PaletteFadeIn(1);
  const auto grey = Watch(kGreyRed, [] { PaletteFadeOut(50); });
  EXPECT_EQ(grey, (std::vector<int>{42, 21, 10, 5, 2, 1}));
}

TEST_F(FaderTest, EdgeCountsOfSteps) {
  struct {
    const char* intent;
    std::function<void()> body;
    int retraces;
    int white;  // DAC entry 63's red afterwards
  } cases[] = {
      {"fade-in 1: black, then full", [] { PaletteFadeIn(1); }, 2, 63},
      {"fade-in 0: one write of the full colours", [] { PaletteFadeIn(0); }, 1,
       63},
      {"fade-in below 0 does nothing", [] { PaletteFadeIn(-1); }, 0, 0},
      {"fade-out 100 leaves the colours", [] { PaletteFadeOut(100); }, 0, 0},
      {"fade-out 0 stops at once", [] { PaletteFadeOut(0); }, 0, 0},
  };
  for (const auto& c : cases) {
    PaletteBlackout();
    const uint64_t t0 = PcMicros();
    c.body();
    EXPECT_EQ(Retraces(t0, PcMicros()), c.retraces) << c.intent;
    uint8_t dac[768];
    PcGetDac(dac);
    EXPECT_EQ(dac[kWhiteRed], c.white) << c.intent;
  }
}

TEST_F(FaderTest, TwoBlackoutsInARowCaptureBlack) {
  PaletteBlackout();
  PaletteBlackout();
  PaletteFadeIn(5);
  uint8_t dac[768];
  PcGetDac(dac);
  for (int j = 0; j < 768; ++j) ASSERT_EQ(dac[j], 0) << j;
}

TEST_F(FaderTest, FadeOutStartsFromTheLastWrittenValues) {
  PaletteBlackout();
  PaletteFadeIn(1);
  // A palette change through the DAC since the fade-in is not what the
  // fade-out scales.
  uint8_t dac[768];
  PcGetDac(dac);
  dac[kWhiteRed] = 10;
  PcSetDac(dac);
  PaletteFadeOut(50);
  PcGetDac(dac);
  EXPECT_EQ(dac[kWhiteRed], 1);
}

}  // namespace
