// The marker and its trail: the movement step that cuts across the red
// field, the turning rules, the reset to the start, and the trail store with
// its redraw. The colour roles the pixel reads rely on are in core/colours.h.
#include "core/colours.h"
#include "core/services.h"
#include "core/state.h"
#include "display/graph.h"
#include "display/probe.h"
#include "flow/flow.h"
#include "hazards/hazards.h"
#include "playfield/playfield.h"
#include "widgets/widgets.h"

namespace {

// The marker: the last step it took, solid, 3 pixels thick, XOR white.
void DrawMarkerLine() {
  SetColor(kMarkerColour);
  Line(G.PlayerX, G.PlayerY, G.PrevX, G.PrevY);
}

// Where the cut's first trail step ended: the one trail segment a dip back
// onto blue has to take off again.
int16_t FirstStepX = 0, FirstStepY = 0;

// A cut that went back onto blue after its one trail step: it captures
// nothing, and it ends here, as a capture would end it. The step's light
// cyan is XORed off again (the field shows as it did before the cut, on the
// blue edge too), and the cut's records are reset, so that the next cut
// stores its own start and the chaser, which waits while a cut is open,
// moves on. The meanies' afterimages stay: nothing has been erased.
void EndDip() {
  SetColor(kTrailStepColour);
  Line(FirstStepX, FirstStepY, G.TrailX[1], G.TrailY[1]);
  G.TrailSteps = 0;
  G.TrailCount = 0;
  G.GuardNext = 5;
  G.GuardCount = 0;
}

// Room for one more point while keeping the two end slots a lost life
// appends (a capture appends one).
bool TrailHasRoomForCorner() { return G.TrailCount < kTrailCapacity - 2; }

}  // namespace

// ---- Movement step ----

void RunMarker() {
  for (;;) {
    StepWait();

    // Hazards, and the end of the level once the field is cleared enough.
    if (!G.BonusRound) {
      if (G.PercentCleared > 60) {
        CompleteLevel();
        return;
      }
      StepMeanies();
    } else {
      StepBonusBars();
      if (G.PercentCleared > 60 || G.LevelClock <= 0) {
        CompleteLevel();
        return;
      }
    }

    // A hit flagged by the hazards, by a reversal or by a mine is taken here,
    // one wait and one hazard step after it was found.
    if (G.Zapped) {
      LoseLife();
      return;
    }

    if (G.PlayerX == G.StopX || G.PlayerY == G.StopY) return;

    SetLineStyle(0, 0, 3);
    // Read before the marker is drawn there.
    G.AheadColour = static_cast<int16_t>(
        ProbePixel(G.PlayerX + G.MoveDX, G.PlayerY + G.MoveDY));

    // Every line here is XOR: the hazard step above left that mode set.
    DrawMarkerLine();  // off its old place
    G.PrevX = G.PlayerX;
    G.PrevY = G.PlayerY;
    G.PlayerX = static_cast<int16_t>(G.PlayerX + G.MoveDX);
    G.PlayerY = static_cast<int16_t>(G.PlayerY + G.MoveDY);
    DrawMarkerLine();  // at its new place

    // A step onto red with red still two steps on is a trail step. The step
    // before blue (blue two steps on) is not one, and the step onto blue
    // ends the cut.
    if (G.AheadColour == kFieldColour &&
        ProbePixel(G.PlayerX + 2 * G.MoveDX, G.PlayerY + 2 * G.MoveDY) ==
            kFieldColour) {
      G.TrailSteps = static_cast<int16_t>(G.TrailSteps + 1);
      if (G.TrailSteps == 1) {
        AddTrailStart();
        FirstStepX = G.PlayerX;
        FirstStepY = G.PlayerY;
      }
      SetColor(kTrailStepColour);
      Line(G.PlayerX, G.PlayerY, G.PrevX, G.PrevY);
    }

    // A mine's light green shows yellow on red. The life goes at the next
    // pass.
    if (G.MinefieldOn && G.TrailSteps > 1 && G.AheadColour == kMineColour) {
      G.Zapped = 1;
      G.ZappedByMine = 1;
    }

    if (G.AheadColour == kBorderColour && G.TrailSteps > 1) {
      CaptureArea();
      // The capture painted the trail blue in copy mode, over the marker.
      MoveTo(G.PlayerX, G.PlayerY);
      SetWriteMode(kXorPut);
      DrawMarkerLine();
    } else if (G.AheadColour == kBorderColour && G.TrailSteps == 1) {
      EndDip();
    }

    if (G.DemoMode == 1) return;
    if (KeyWaiting()) return;
  }
}

// ---- Start position ----

void ResetMarker() {
  G.PlayerX = 320;
  G.PlayerY = 330;
  G.PrevX = 316;
  G.PrevY = 330;
  MoveTo(320, 330);
  // An earlier marker is not taken off: the callers have repainted the
  // screen or covered it.
  SetWriteMode(kXorPut);
  SetLineStyle(0, 0, 3);
  SetColor(kMarkerColour);
  Line(320, 330, 316, 330);
  G.Zapped = 0;
  G.TrailSteps = 0;
  G.TrailCount = 0;
  G.MoveDX = 0;
  G.MoveDY = 0;
  G.HitX = 0;
  G.HitY = 0;
  G.GuardCount = 0;
  G.GuardNext = 5;
}

// ---- Trail store ----
// The store is sized so that every cut the field allows fits in order; the
// checks below only make sure nothing is ever written past it.

void AddTrailStart() {
  if (!TrailHasRoomForCorner()) return;
  G.TrailCount = static_cast<int16_t>(G.TrailCount + 1);
  G.TrailX[G.TrailCount] = G.PrevX;
  G.TrailY[G.TrailCount] = G.PrevY;
}

void AddTrailCorner() {
  if (!TrailHasRoomForCorner()) return;
  G.TrailCount = static_cast<int16_t>(G.TrailCount + 1);
  G.TrailX[G.TrailCount] = G.PlayerX;
  G.TrailY[G.TrailCount] = G.PlayerY;
}

void RedrawTrail(int colour) {
  if (G.TrailCount >= 0 && G.TrailCount < kTrailCapacity) {
    G.TrailCount = static_cast<int16_t>(G.TrailCount + 1);
    G.TrailX[G.TrailCount] = G.PlayerX;
    G.TrailY[G.TrailCount] = G.PlayerY;
  }
  SetWriteMode(kCopyPut);
  SetColor(colour);
  SetLineStyle(0, 0, 3);
  // The caller restores XOR afterwards.
  for (int i = 2; i <= G.TrailCount && i <= kTrailCapacity; ++i) {
    Line(G.TrailX[i - 1], G.TrailY[i - 1], G.TrailX[i], G.TrailY[i]);
  }
}

// ---- Turning ----

void AimMarker(Direction direction) {
  struct Course {
    int dx, dy, stopX, stopY;
  };
  Course course{};
  bool reverse = false;
  bool perpendicular = false;
  switch (direction) {
    case Direction::Up:
      course = {0, -3, 0, 24};
      reverse = G.MoveDY == 3;
      perpendicular = G.MoveDX != 0;
      break;
    case Direction::Down:
      course = {0, 3, 0, 330};
      reverse = G.MoveDY == -3;
      perpendicular = G.MoveDX != 0;
      break;
    case Direction::Right:
      course = {4, 0, 616, 0};
      reverse = G.MoveDX == -4;
      perpendicular = G.MoveDY != 0;
      break;
    case Direction::Left:
      course = {-4, 0, 24, 0};
      reverse = G.MoveDX == 4;
      perpendicular = G.MoveDY != 0;
      break;
  }
  if (G.AheadColour == kFieldColour) {
    // Cutting across red: turning back onto the trail costs a life (taken
    // at the run's next step), and a real turn records a corner.
    if (reverse) G.Zapped = 1;
    if (perpendicular && G.TrailSteps > 1) {
      G.GuardNext = static_cast<int16_t>(G.GuardNext + 5);
      AddTrailCorner();
    }
  }
  G.MoveDX = static_cast<int16_t>(course.dx);
  G.MoveDY = static_cast<int16_t>(course.dy);
  G.StopX = static_cast<int16_t>(course.stopX);
  G.StopY = static_cast<int16_t>(course.stopY);
}

void TurnTo(Direction direction) {
  AimMarker(direction);
  RunMarker();
}
