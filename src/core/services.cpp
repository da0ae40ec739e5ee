// The small services every part of the game shares: scaled, plain and step
// waits, the speaker and its tone sweeps, the keyboard, the random numbers
// and the end of the program, over the platform.
#include "core/services.h"

#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "platform/platform.h"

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

LineInputScope::LineInputScope() { PcLineInput(true); }
LineInputScope::~LineInputScope() { PcLineInput(false); }

void DiscardKeys() {
  while (PcKeyPressed()) G.LastKey = PcReadKey();
}

int Random(int n) { return PcRandom(n); }

void Reseed() { PcRandomize(); }

void StepWait() {
  // SpeedFactor x (GameSpeed - MeanieSets) ms while GameSpeed is the larger.
  // Otherwise (game speed 0, or 1 with two meanies) the formula gives zero
  // or less; one unit, SpeedFactor ms, keeps the game throttled without
  // stalling it.
  const int units = G.GameSpeed > G.MeanieSets ? G.GameSpeed - G.MeanieSets : 1;
  ScaledWait(units);
}

void ToneSweep(int first, int limit, int step, int units) {
  int hz = first;
  do {
    Tone(hz);
    ScaledWait(units);
    Silence();
    hz += step;
  } while (step > 0 ? hz < limit : hz > limit);
}

void ExitProgram() {
  PaletteFadeOut(50);
  PlainWait(2000);
  CloseGraph();
  // Clearing the text screen has nothing to do here: the window is gone.
  throw ProgramExit{0};
}
