// The chaser: a star that wakes when a level takes too long, creeps toward
// the marker while it is on claimed ground, and costs a life on a catch.
//
// All of it is 16-bit: the thresholds 5002 - 100 L and its kin, the clock,
// and the unbounded position, which simply wraps if it ever runs that far.
#include "assets/images.h"
#include "core/services.h"
#include "core/state.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "hazards/hazards.h"

namespace {

int16_t W16(int v) { return static_cast<int16_t>(v); }

// The level's thresholds, each a 16-bit value.
int16_t ClockStop() { return W16(5002 - 100 * G.Level); }
int16_t WakeAbove() { return W16(5000 - 100 * G.Level); }
int16_t AlarmAt() { return W16(5001 - 100 * G.Level); }
int16_t CatchAbove() { return W16(4000 - 100 * G.Level); }

// XOR: the second drawing at the same place removes the sprite.
void DrawChaser() {
  PutImage(W16(G.ChaserX - 5), W16(G.ChaserY - 5), ChaserImage, kPutXor);
}

bool ChaserAwake() { return G.LevelClock > WakeAbove() || G.Level > 30; }

constexpr int kAlarmTones[50] = {
    2230, 824,  2724, 2371, 3821, 2576, 3993, 975,  2704, 1182,
    343,  3089, 1981, 3526, 2039, 2293, 3812, 2739, 1354, 30,
    2821, 3955, 3096, 2998, 790,  574,  3654, 3136, 2357, 3458,
    2757, 1151, 374,  2515, 1120, 3508, 644,  1092, 2174, 3843,
    697,  628,  1072, 709,  2307, 1992, 1140, 623,  2439, 2958};

}  // namespace

// Levels 1 to 4 never move the clock; above, it climbs once per meanie step
// and stops at 5002 - 100 L.
void AdvanceChaserClock() {
  if (G.LevelClock < ClockStop() && G.Level > 4) {
    G.LevelClock = W16(G.LevelClock + 1);
  }
}

void StepChaser(int aimDraw) {
  if (!ChaserAwake()) return;
  // With two meanies this runs twice in the waking step: the alarm twice.
  if (G.LevelClock == AlarmAt() && G.Level < 30) SoundChaserAlarm();
  // It stands still while the marker cuts across red.
  if (G.TrailSteps != 0) return;
  DrawChaser();
  if (aimDraw == 0) {
    G.ChaserDX = G.ChaserX > G.PlayerX ? -3 : 3;
    G.ChaserDY = G.ChaserY < G.PlayerY ? 2 : -2;
  }
  G.ChaserX = W16(G.ChaserX + G.ChaserDX);
  G.ChaserY = W16(G.ChaserY + G.ChaserDY);
  DrawChaser();
}

void CheckChaserCatch() {
  if (!(G.LevelClock > CatchAbove() || G.Level > 30)) return;
  // The box test, evaluated in 16 bits as the original did.
  if (!(W16(G.ChaserX - 5) <= G.PlayerX && G.PlayerX <= W16(G.ChaserX + 5) &&
        W16(G.ChaserY - 5) <= G.PlayerY && G.PlayerY <= W16(G.ChaserY + 5))) {
    return;
  }
  DrawChaser();
  G.ChaserY = 16;
  G.ChaserX = 24;
  DrawChaser();                          // corner at (19, 11)
  G.LevelClock = W16(G.LevelClock / 2);  // truncating
  G.Zapped = 1;
  G.ZappedByMine = 0;
  // HitX, HitY stay as they are (normally 0: the marker's position is used).
  // LoseLife ends with ResetMarker, which clears Zapped again, so the
  // movement step that follows takes no second life.
  LoseLife();
}

// A fixed 18 ms per tone, not scaled by the machine's speed factor; the game
// stands still meanwhile.
void SoundChaserAlarm() {
  if (G.SoundOff) return;
  for (int hz : kAlarmTones) {
    Tone(hz);
    PlainWait(18);
  }
  Silence();
}
