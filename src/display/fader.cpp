// The palette fader: blackout, fade-in and fade-out on the DAC's 256 entries,
// each transfer made at the start of a vertical retrace.
#include "display/fader.h"

#include <cmath>

#include "platform/platform.h"

DacTable FadeWorking{};
DacTable FadeSaved{};

void InitFader() { FadeWorking.fill(0); }

void WriteDac() {
  PcWaitRetrace();
  PcSetDac(FadeWorking.data());
}

void ReadDac() {
  PcWaitRetrace();
  DacTable dac;
  PcGetDac(dac.data());
  // Kept as the original behaves: the read starts by selecting index 0 on
  // the write-index port, and the DAC then hands out entry 255 first and
  // entries 0, 1, 2 ... after it. Of the 768 bytes read, the first three
  // (entry 255) and the last one are dropped and the 764 in between stored
  // from the start, so entries 0..253 and the red and green of entry 254
  // arrive whole while the blue of 254 and all of 255 keep their earlier
  // working values. The game's colours live in entries 0..63.
  for (int j = 0; j < 764; ++j) FadeWorking[j] = dac[j];
}

void PaletteBlackout() {
  ReadDac();
  FadeSaved = FadeWorking;
  FadeWorking.fill(0);
  WriteDac();
}

void PaletteFadeIn(int steps) {
  if (steps < 0) return;
  if (steps == 0) {
    // No steps to divide by: the saved colours come back in one write.
    FadeWorking = FadeSaved;
    WriteDac();
    return;
  }
  const double step = 1.0 / steps;
  double f = 0.0;
  for (int i = 0; i <= steps; ++i) {
    for (int j = 0; j < 768; ++j) {
      // Rounded to nearest, halves away from zero.
      FadeWorking[j] = static_cast<uint8_t>(std::lround(FadeSaved[j] * f));
    }
    WriteDac();
    f += step;
  }
}

void PaletteFadeOut(int speed) {
  // A speed of 100 or more would never dim (or would brighten past the
  // 6-bit range), so it leaves the DAC as it is; 0 or less stops at once.
  if (speed >= 100) return;
  // Kept as the original behaves: the loop follows what a full 63 would
  // become and stops when that reaches 0, so 63 itself ends at 1, not 0.
  const double k = speed * 0.01;
  double v = 63;
  for (int round = 0; round < 64; ++round) {
    v = std::trunc(v * k);
    if (v <= 0) break;
    for (int j = 0; j < 768; ++j) {
      FadeWorking[j] = static_cast<uint8_t>(std::trunc(FadeWorking[j] * k));
    }
    WriteDac();
  }
}
