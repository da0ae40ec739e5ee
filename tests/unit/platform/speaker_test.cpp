// The speaker's sound: the level and the ramps, tone changes placed where
// they happened, and high tones free of loud aliases.
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;

std::vector<float> Render(SpeakerSynth& s, int n, uint64_t end) {
  std::vector<float> out(n);
  s.Render(out.data(), n, end);
  return out;
}

// Amplitude of the component at `hz` (Goertzel-style single DFT bin).
double Amplitude(const std::vector<float>& x, double hz) {
  std::complex<double> sum = 0;
  for (size_t i = 0; i < x.size(); ++i)
    sum += static_cast<double>(x[i]) *
           std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) /
                               kRate);
  return 2 * std::abs(sum) / static_cast<double>(x.size());
}

TEST(Speaker, StartsAndStopsWithARampAtAModerateLevel) {
  SpeakerSynth s(kRate);
  s.Change(0, 440);
  std::vector<float> on = Render(s, 4800, 100'000);
  // No jump at the start: the first samples stay near zero.
  EXPECT_LT(std::fabs(on[0]), 0.02f);
  float peak = 0;
  for (float v : on) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.15f);
  EXPECT_LT(peak, 0.3f);
  // Silence ramps down, then stays at zero.
  s.Change(100'000, 0);
  std::vector<float> off = Render(s, 480, 110'000);
  for (int i = SpeakerSynth::kRampSamples + 1; i < 480; ++i)
    ASSERT_EQ(off[i], 0.0f) << i;
  float step = 0;
  for (int i = 1; i <= SpeakerSynth::kRampSamples; ++i)
    step = std::max(step, std::fabs(off[i] - off[i - 1]));
  EXPECT_LT(step, 0.5f);  // a ramp, not a click
}

TEST(Speaker, ShortToneKeepsItsLengthWithinABuffer) {
  SpeakerSynth s(kRate);
  // A 2 ms tone in the middle of a 10 ms buffer ending at 10 ms.
  s.Change(4000, 1000);
  s.Change(6000, 0);
  std::vector<float> out = Render(s, 480, 10'000);
  int first = -1, last = -1;
  for (int i = 0; i < 480; ++i)
    if (out[i] != 0) {
      if (first < 0) first = i;
      last = i;
    }
  EXPECT_NEAR(first, 192, 2);      // 4 ms
  EXPECT_NEAR(last, 288 + 32, 2);  // 6 ms, plus the closing ramp
}

TEST(Speaker, ChangeAfterTheBufferWaitsForTheNextOne) {
  SpeakerSynth s(kRate);
  s.Change(15'000, 500);
  std::vector<float> first = Render(s, 480, 10'000);
  for (float v : first) ASSERT_EQ(v, 0.0f);
  std::vector<float> second = Render(s, 480, 20'000);  // 10 to 20 ms
  EXPECT_EQ(second[230], 0.0f);
  EXPECT_NE(second[300], 0.0f);
}

TEST(Speaker, CallbacksComingEarlyOrLateChangeNoTonesLength) {
  // A 50 ms tone from 20 ms on, rendered in 480-sample buffers whose
  // callbacks come up to 3 ms early or late: the tone still spans 2400
  // samples (plus the closing ramp), starting at sample 960: the clock's
  // nudges towards the callbacks' times move it by a fraction of a ms.
  SpeakerSynth s(kRate);
  s.Change(20'000, 500);
  s.Change(70'000, 0);
  const int jitter[] = {0,    3000,  -2000, 1500, -3000, 2500,  0, -1000,
                        2000, -2500, 1000,  0,    3000,  -1500, 0, 0};
  std::vector<float> all;
  for (int k = 0; k < 16; ++k) {
    uint64_t end = static_cast<uint64_t>((k + 1) * 10'000 + jitter[k]);
    std::vector<float> part = Render(s, 480, end);
    all.insert(all.end(), part.begin(), part.end());
  }
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(all.size()); ++i)
    if (all[i] != 0.0f) {
      if (first < 0) first = i;
      last = i;
    }
  EXPECT_NEAR(first, 960, 24);
  EXPECT_NEAR(last - first, 2400 + SpeakerSynth::kRampSamples, 12);
}

// A sound device whose rate is a little off takes its samples a little
// faster or slower than the program's clock runs: its callbacks come at
// the moments its own sample clock says. Over ten seconds every tone must
// still start within 1 ms of its stamp as that device plays it, which only
// a synth whose clock follows the callbacks' times can do (left on its own
// count of samples it drifts 10 ms at 0.1 % and jumps at 1 %).
TEST(Speaker, TonesKeepTheirPlaceOnADeviceWhoseRateIsOff) {
  constexpr int kBuffer = 480;
  constexpr int kTones = 200;  // one every 50 ms, 20 ms long
  constexpr uint64_t kEvery = 50'000, kLength = 20'000;
  struct Case {
    const char* intent;
    double drift;  // the device's rate against the nominal one, minus 1
  };
  const Case cases[] = {
      {"a device 1 % slow", -0.01},
      {"a device 0.1 % slow", -0.001},
      {"a device 0.1 % fast", 0.001},
      {"a device 1 % fast", 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    SpeakerSynth s(kRate);
    for (int t = 0; t < kTones; ++t) {
      s.Change(5'000 + t * kEvery, 500 + 10 * t);
      s.Change(5'000 + t * kEvery + kLength, 0);
    }
    // Sample k is played at k / (kRate * (1 + drift)) seconds; each
    // callback fills the buffer that ends at its own moment.
    const double samplePeriod = 1e6 / (kRate * (1 + c.drift));  // us
    const int buffers =
        static_cast<int>((kTones * kEvery + 20'000) / (kBuffer * samplePeriod));
    std::vector<float> all;
    for (int k = 0; k < buffers; ++k) {
      const auto end =
          static_cast<uint64_t>(std::llround((k + 1) * kBuffer * samplePeriod));
      std::vector<float> part = Render(s, kBuffer, end);
      all.insert(all.end(), part.begin(), part.end());
    }
    std::vector<double> starts;  // when the device plays each tone's start
    bool sounding = false;
    for (size_t i = 0; i < all.size(); ++i) {
      if (!sounding && all[i] != 0.0f)
        starts.push_back(static_cast<double>(i) * samplePeriod);
      if (all[i] != 0.0f) sounding = true;
      // Silent for longer than the closing ramp: the tone is over.
      if (i >= 48 && sounding &&
          std::all_of(all.begin() + static_cast<long>(i) - 47,
                      all.begin() + static_cast<long>(i) + 1,
                      [](float v) { return v == 0.0f; }))
        sounding = false;
    }
    ASSERT_EQ(starts.size(), static_cast<size_t>(kTones));
    double worst = 0;
    for (int t = 0; t < kTones; ++t) {
      const double stamp = 5'000.0 + t * static_cast<double>(kEvery);
      worst = std::max(worst, std::fabs(starts[t] - stamp));
    }
    EXPECT_LE(worst, 1'000.0) << "the worst tone, in us";
  }
}

TEST(Speaker, HighToneHasNoLoudAlias) {
  // 7 kHz through the timer's divisor; a naive square wave folds its 5th
  // harmonic (35 kHz) back to 13 kHz at a fifth of the fundamental (-14 dB).
  SpeakerSynth s(kRate);
  s.Change(0, 7000);
  Render(s, 480, 10'000);  // past the ramp
  std::vector<float> x = Render(s, 9600, 210'000);
  double f = SpeakerSynth::SpeakerFrequency(7000);
  double fundamental = Amplitude(x, f);
  double alias = Amplitude(x, 5 * f - kRate);
  EXPECT_GT(fundamental, 0.2);
  EXPECT_LT(alias, fundamental * 0.05);  // below -26 dB
}

TEST(Speaker, FrequencyFollowsTheTimerDivisor) {
  EXPECT_NEAR(SpeakerSynth::SpeakerFrequency(440), 1193182.0 / 2711, 1e-9);
  EXPECT_EQ(SpeakerSynth::SpeakerFrequency(0), 0);
  EXPECT_NEAR(SpeakerSynth::SpeakerFrequency(10), 1193182.0 / 65535, 1e-9);
}

}  // namespace
