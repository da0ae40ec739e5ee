// The small services every part of the game shares: scaled and plain waits,
// the speaker, the keyboard and the random numbers, over the platform.
#include "shell/services.h"

#include "platform/platform.h"
#include "shell/state.h"

void ScaledWait(int ms) {
  // Kept as the original behaves: a factor of 0 (a very slow calibration)
  // makes every scaled wait 0.
  PlainWait(static_cast<int>(G.SpeedFactor) * ms);
}

void PlainWait(int ms) {
  // A wait of 0 or less is no wait at all and is not passed on: a poll loop
  // whose waits come out as 0 then still counts as a run of empty polls,
  // each of which the platform makes cost a millisecond, so it never spins.
  if (ms > 0) PcDelay(ms);
}

void Tone(int hz) { PcSound(hz); }

void Silence() { PcNoSound(); }

bool KeyWaiting() { return PcKeyPressed(); }

uint8_t ReadKeyByte() { return PcReadKey(); }

void DiscardKeys() {
  while (PcKeyPressed()) G.LastKey = PcReadKey();
}

int Random(int n) { return PcRandom(n); }

void Reseed() { PcRandomize(); }
