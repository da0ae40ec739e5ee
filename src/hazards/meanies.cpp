// The meanies: two-ended lines that drift and bounce across the red field
// with an afterimage fan, and the guard points that catch them (or anything
// else) reaching the ground beside the trail.
//
// Everything is XOR-drawn: a line drawn a second time in its colour leaves
// the screen as it was, so the ring of each meanie is the only record of
// what must later be erased.
#include <cstdlib>

#include "core/colours.h"
#include "core/services.h"
#include "core/state.h"
#include "display/graph.h"
#include "display/probe.h"
#include "hazards/hazards.h"
#include "widgets/widgets.h"

namespace {

int16_t W16(int v) { return static_cast<int16_t>(v); }

// A re-drawn velocity component. The two directions are not symmetrical:
// toward smaller coordinates S - 3 to S pixels, toward larger 4 to S + 3.
int16_t TowardSmaller() { return W16(Random(4) - G.MeanieSpeed); }
int16_t TowardLarger() { return W16(Random(G.MeanieSpeed) + 4); }

MeanieHistory& Ring(int k) {
  return k == 1 ? G.MeanieHistory1 : G.MeanieHistory2;
}
int16_t& RingCount(int k) { return k == 1 ? G.History1Count : G.History2Count; }

void DrawRingSlot(const MeanieHistory& ring, int slot) {
  SetColor(ring.Colour[slot]);
  Line(ring.AX[slot], ring.AY[slot], ring.BX[slot], ring.BY[slot]);
}

// Shifts slots 1..15 down to 0..14 and XOR-draws slot 0 once more, which
// takes the oldest line off the screen.
void TrimRing(int k) {
  MeanieHistory& ring = Ring(k);
  for (int s = 1; s <= 15; ++s) {
    ring.AX[s - 1] = ring.AX[s];
    ring.BX[s - 1] = ring.BX[s];
    ring.AY[s - 1] = ring.AY[s];
    ring.BY[s - 1] = ring.BY[s];
    ring.Colour[s - 1] = ring.Colour[s];
  }
  RingCount(k) = 14;
  DrawRingSlot(ring, 0);
}

void BounceMeanie(int k) {
  const int right = G.FieldRight - 5, left = G.FieldLeft + 5;
  const int bottom = G.FieldBottom - 5, top = G.FieldTop + 5;
  // Each test re-draws at every step while its end stays near the edge.
  if (G.SegBX[k] >= right) G.MeanieVBX[k] = TowardSmaller();
  if (G.SegBX[k] <= left) G.MeanieVBX[k] = TowardLarger();
  if (G.SegAX[k] <= left) G.MeanieVAX[k] = TowardLarger();
  if (G.SegAX[k] >= right) G.MeanieVAX[k] = TowardSmaller();
  if (G.SegAY[k] >= bottom) G.MeanieVAY[k] = TowardSmaller();
  if (G.SegAY[k] <= top) G.MeanieVAY[k] = TowardLarger();
  if (G.SegBY[k] <= top) G.MeanieVBY[k] = TowardLarger();
  if (G.SegBY[k] >= bottom) G.MeanieVBY[k] = TowardSmaller();

  // Length limits steer end B only.
  if (std::abs(G.SegAX[k] - G.SegBX[k]) > 200) {
    if (G.SegAX[k] > G.SegBX[k]) G.MeanieVBX[k] = TowardLarger();
    if (G.SegBX[k] > G.SegAX[k]) G.MeanieVBX[k] = TowardSmaller();
  }
  if (std::abs(G.SegAY[k] - G.SegBY[k]) > 100) {
    if (G.SegAY[k] > G.SegBY[k]) G.MeanieVBY[k] = TowardLarger();
    if (G.SegBY[k] > G.SegAY[k]) G.MeanieVBY[k] = TowardSmaller();
  }
}

// Three points diagonally behind the marker's tail: below a horizontal run,
// right of a vertical one, 3 to 5 pixels off the trail's centre line.
void RecordGuard() {
  G.GuardNext = W16(G.GuardNext + 1);
  // A full store stops recording; the records taken so far stay in force.
  if (G.GuardCount >= kGuardCapacity) return;
  G.GuardCount = W16(G.GuardCount + 1);
  const int px = G.PrevX, py = G.PrevY;
  int sx, sy;  // direction of the diagonal
  if (G.MoveDX == 4) {
    sx = -1, sy = 1;
  } else if (G.MoveDX == -4) {
    sx = 1, sy = 1;
  } else if (G.MoveDY == 3) {
    sx = 1, sy = -1;
  } else {
    sx = 1, sy = 1;
  }
  GuardRecord& r = G.GuardPoints[G.GuardCount];
  r.X1 = W16(px + 3 * sx), r.Y1 = W16(py + 3 * sy);
  r.X2 = W16(px + 4 * sx), r.Y2 = W16(py + 4 * sy);
  r.X3 = W16(px + 5 * sx), r.Y3 = W16(py + 5 * sy);
}

}  // namespace

// ---- Start geometry ----

void ResetMeanies() {
  G.SegAX[1] = 380, G.SegAY[1] = 100, G.SegBX[1] = 480, G.SegBY[1] = 150;
  G.SegAX[2] = 280, G.SegAY[2] = 100, G.SegBX[2] = 380, G.SegBY[2] = 200;
  // Eight draws of 1..14 in this order: both meanies first drift right and
  // down.
  for (int k = 1; k <= 2; ++k) {
    G.MeanieVAX[k] = W16(Random(14) + 1);
    G.MeanieVBX[k] = W16(Random(14) + 1);
    G.MeanieVAY[k] = W16(Random(14) + 1);
    G.MeanieVBY[k] = W16(Random(14) + 1);
  }
  G.LevelClock = 0;
}

// ---- One hazard step of an ordinary level ----

void StepMeanies() {
  // Steps within one clock reading draw the same random values.
  Reseed();
  SetLineStyle(0, 0, 2);  // drawn one pixel wide
  AdvanceChaserClock();
  const int aim = Random(4);

  // Entries exist for two meanies only.
  const int sets = G.MeanieSets < 2 ? G.MeanieSets : 2;
  for (int k = 1; k <= sets; ++k) {
    StepChaser(aim);  // with two meanies the chaser moves twice per step
    BounceMeanie(k);

    int c = Random(16);
    // Never 0, and never 5: 4 ^ 5 would show blue on red and end a cut as a
    // capture.
    if (c == 0) c = 1;
    if (c == 5) c = 13;
    G.MeanieColour = W16(c);

    MeanieHistory& ring = Ring(k);
    int16_t& count = RingCount(k);
    count = W16(count + 1);
    ring.Colour[count] = G.MeanieColour;
    G.SegAX[k] = W16(G.SegAX[k] + G.MeanieVAX[k]);
    G.SegAY[k] = W16(G.SegAY[k] + G.MeanieVAY[k]);
    G.SegBX[k] = W16(G.SegBX[k] + G.MeanieVBX[k]);
    G.SegBY[k] = W16(G.SegBY[k] + G.MeanieVBY[k]);
    ring.AX[count] = G.SegAX[k];
    ring.BX[count] = G.SegBX[k];
    ring.AY[count] = G.SegAY[k];
    ring.BY[count] = G.SegBY[k];

    SetColor(G.MeanieColour);
    SetWriteMode(kXorPut);
    Line(G.SegAX[k], G.SegAY[k], G.SegBX[k], G.SegBY[k]);

    // At most 14 lines per meanie stay on the screen.
    if (G.History1Count == 15) TrimRing(1);
    if (G.History2Count == 15) TrimRing(2);

    // Fires once per step: it moves GuardNext past TrailSteps.
    if (G.TrailSteps == G.GuardNext) RecordGuard();
  }

  if (!G.DemoMode) CheckHits();
}

// ---- Hit tests ----

void CheckHits() {
  // Records 1..2h are tested, in pairs i and h + i; with an odd count the
  // newest record waits for the next step.
  const int h = G.GuardCount / 2;
  for (int i = 1; i <= h; ++i) {
    // The second record of a round is chosen after the first has been
    // tested: a hit there sets the index to h, so the pair becomes (i, 2h).
    for (int pass = 0; pass < 2; ++pass) {
      const GuardRecord r = G.GuardPoints[pass == 0 ? i : h + i];
      const int16_t pts[3][2] = {{r.X1, r.Y1}, {r.X2, r.Y2}, {r.X3, r.Y3}};
      for (const auto& p : pts) {
        if (ProbePixel(p[0], p[1]) == kFieldColour) continue;
        if (G.DemoMode) G.DemoHit = 1;
        i = h;  // ends the loop after this round
        G.Zapped = 1;
        G.HitX = p[0];
        G.HitY = p[1];
        G.ZappedByMine = 0;
      }
    }
  }
  CheckChaserCatch();
}

// ---- Erasing ----

void EraseHazards() {
  if (G.BonusRound) {
    SetLineStyle(0, 0, 3);
    // Only bars that are on the screen are drawn over: an erase without
    // them would leave stray bars behind.
    if (G.BarsDrawn) {
      for (int i = 1; i <= 4; ++i) {
        SetColor(kBarColour);
        Line(G.SegAX[i], G.SegAY[i], G.SegBX[i], G.SegAY[i]);
      }
    }
    G.BarsDrawn = 0;
    return;
  }
  SetLineStyle(0, 0, 2);
  for (int s = 1; s <= G.History1Count && s <= 15; ++s) {
    DrawRingSlot(G.MeanieHistory1, s);
  }
  // The second fan is erased whenever it has lines on the screen, also when
  // the test key has stopped the meanies with two in play.
  for (int s = 1; s <= G.History2Count && s <= 15; ++s) {
    DrawRingSlot(G.MeanieHistory2, s);
  }
}
