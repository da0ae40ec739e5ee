// The small services every part of the game shares: scaled and plain waits,
// the speaker, the keyboard and the random numbers, over the platform.
#include "shell/services.h"

#include <algorithm>

#include "platform/platform.h"
#include "shell/state.h"

void ScaledWait(int ms) {
  // A factor of 0 (possible after a very slow calibration) gives a wait of 0;
  // it still goes through the platform, which keeps the window alive.
  PlainWait(static_cast<int>(G.SpeedFactor) * ms);
}

void PlainWait(int ms) { PcDelay(std::max(ms, 0)); }

void Tone(int hz) { PcSound(hz); }

void Silence() { PcNoSound(); }

bool KeyWaiting() { return PcKeyPressed(); }

uint8_t ReadKeyByte() { return PcReadKey(); }

void DiscardKeys() {
  while (PcKeyPressed()) G.LastKey = PcReadKey();
}

int Random(int n) { return PcRandom(n); }

void Reseed() { PcRandomize(); }
