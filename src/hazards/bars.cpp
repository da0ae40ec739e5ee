// The bonus round's four brown bars, sliding diagonally inside the field,
// and the countdown gauge they eat away from the right.
//
// The bars are XOR-drawn in brown (6): green on red, light grey on blue, red
// on the green of a bonus fill. They hit the player only on white, the
// trail's colour on red.
#include "core/colours.h"
#include "core/state.h"
#include "display/graph.h"
#include "display/probe.h"
#include "hazards/hazards.h"
#include "widgets/widgets.h"

namespace {

int16_t W16(int v) { return static_cast<int16_t>(v); }

void DrawBar(int i) {
  SetColor(kBarColour);
  Line(G.SegAX[i], G.SegAY[i], G.SegBX[i], G.SegAY[i]);
}

}  // namespace

void SetupBonusBars() {
  const int l = G.FieldLeft, r = G.FieldRight;
  const int t = G.FieldTop, b = G.FieldBottom;
  struct Start {
    int ax, y, vx, vy;
  };
  const Start starts[4] = {
      {l + 24, t + 48, 4, 3},
      {r - 96, t + 27, -4, -3},
      {l + 48, b - 36, 4, -6},
      {r - 48, t + 96, -8, 3},
  };
  for (int i = 1; i <= 4; ++i) {
    const Start& s = starts[i - 1];
    G.SegAX[i] = W16(s.ax);
    // Twelve long until the first move makes it twenty.
    G.SegBX[i] = W16(s.ax + 12);
    G.SegAY[i] = W16(s.y);
    G.BarVX[i] = W16(s.vx);
    G.BarVY[i] = W16(s.vy);
  }
  G.BarsDrawn = 0;
  G.LevelClock = 1000;
}

void StepBonusBars() {
  // After the countdown the bars stand still and hit nothing.
  if (G.LevelClock <= 0) return;

  SetWriteMode(kCopyPut);
  G.LevelClock = W16(G.LevelClock - 1);
  SetLineStyle(0, 0, 3);
  SetFillStyle(kSolidFill, kBlue);
  // The gauge, blue from the right: what is left in colour is the time left.
  Bar(G.LevelClock / 2 + 60, 7, 560, 10);
  SetWriteMode(kXorPut);

  for (int i = 1; i <= 4; ++i) {
    // Separate tests: a velocity that meets two of them flips twice.
    if (G.SegAX[i] <= G.FieldLeft + 20) G.BarVX[i] = W16(-G.BarVX[i]);
    if (G.SegBX[i] >= G.FieldRight - 20) G.BarVX[i] = W16(-G.BarVX[i]);
    if (G.SegAY[i] >= G.FieldBottom - 10) G.BarVY[i] = W16(-G.BarVY[i]);
    if (G.SegAY[i] <= G.FieldTop + 10) G.BarVY[i] = W16(-G.BarVY[i]);

    if (G.BarsDrawn) DrawBar(i);  // off its old place
    G.SegAX[i] = W16(G.SegAX[i] + G.BarVX[i]);
    G.SegBX[i] = W16(G.SegAX[i] + 20);
    G.SegAY[i] = W16(G.SegAY[i] + G.BarVY[i]);
    DrawBar(i);

    if (!G.DemoMode) {
      // Where the bar's lower edge will be after its next move; the middle
      // probe is not shifted by the velocity.
      const int ax = G.SegAX[i], bx = G.SegBX[i];
      const int y = G.SegAY[i] + G.BarVY[i] + 1;
      if (ProbePixel(ax + G.BarVX[i] + 1, y) == kTrailColour ||
          ProbePixel(bx + G.BarVX[i] + 1, y) == kTrailColour ||
          ProbePixel((ax + bx) / 2, y) == kTrailColour) {
        G.Zapped = 1;
        G.HitX = G.SegAX[i];
        G.HitY = G.SegAY[i];
        G.ZappedByMine = 0;
      }
    }
  }
  G.BarsDrawn = 1;
}
