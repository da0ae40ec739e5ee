// Area capture: the side of the finished cut that gets filled, read back
// from the screen, then the fill, the chirp and the recount of the field.
//
// Index: fill colour, side choice (rules A to D), fill, chirp, percentage,
// score and the number boxes of the status bar.
#include <cmath>
#include <cstdlib>

#include "core/colours.h"
#include "core/services.h"
#include "core/state.h"
#include "display/graph.h"
#include "display/probe.h"
#include "hazards/hazards.h"
#include "playfield/playfield.h"
#include "widgets/statusbar.h"
#include "widgets/widgets.h"

namespace {

// One sampling pass from a to b (inclusive) in steps of 2, along a row
// (horizontal) or a column. Red field and yellow mines add nothing, the blue
// boundary counts three times, any fill colour once: the side nearer to
// claimed ground wins.
int Tally(bool horizontal, int fixed, int a, int b) {
  int tally = 0;
  for (int v = a; v <= b; v += 2) {
    int c = horizontal ? ProbePixel(v, fixed) : ProbePixel(fixed, v);
    if (c == kFieldColour || c == kMineColour) continue;
    tally += c == kBorderColour ? 3 : 1;
  }
  return tally;
}

// Where the fill starts: rules A, B, C and D in this order, later ones
// overwriting what earlier ones set. Reads the trail of n points that ends
// at the marker.
void ChooseSeed(int& seedX, int& seedY) {
  const int n = G.TrailCount;
  const int x1 = G.TrailX[1], y1 = G.TrailY[1];
  const int xn = G.TrailX[n], yn = G.TrailY[n];
  const int xp = G.TrailX[n - 1], yp = G.TrailY[n - 1];  // n >= 2 here

  // The centroid of the trail points. The original summed in 16 bits, which
  // never overflowed within its 15-point store; the sums here are wide so a
  // long zig-zag cut in our larger store gets its true centroid too.
  long sumX = 0, sumY = 0;
  for (int i = 1; i <= n; ++i) {
    sumX += G.TrailX[i];
    sumY += G.TrailY[i];
  }
  const int cx = static_cast<int>(sumX / n);
  const int cy = static_cast<int>(sumY / n);

  const int dx = std::abs(xn - x1);
  const int dy = std::abs(yn - y1);
  bool sideChosen = false;

  if (2 * dy > dx) {  // A: mostly vertical
    sideChosen = true;
    int left = Tally(true, cy, cx - 150, cx - 2);
    int right = Tally(true, cy, cx + 2, cx + 148);
    if (left > right) {
      seedX = xp - 4;
    } else if (right > left) {
      seedX = xp + 4;
    } else if (G.PlayerX > 320) {
      seedX = xp + 4;
    } else if (G.PlayerX < 320) {
      seedX = xp - 4;
    } else {
      seedX = xp;
    }
    if (y1 > yn) seedY = yn + 5;
    if (y1 < yn) seedY = yn - 5;
  }

  if (2 * dy < dx) {  // B: mostly horizontal
    sideChosen = true;
    int top = Tally(false, cx, cy - 100, cy - 2);
    int bottom = Tally(false, cx, cy + 2, cy + 98);
    if (top > bottom) {
      seedY = yp - 4;
    } else if (bottom > top) {
      seedY = yp + 4;
    } else if (G.PlayerY > 160) {
      seedY = yp + 4;
    } else if (G.PlayerY < 160) {
      seedY = yp - 4;
    } else {
      seedY = yp;
    }
    if (x1 > xn) seedX = xn + 4;
    if (x1 < xn) seedX = xn - 4;
  }

  if (2 * dy == dx && n % 2 == 0) {  // C: first and last legs opposed
    const int x2 = G.TrailX[2], y2 = G.TrailY[2];
    if ((y1 > y2 && yp < yn) || (y1 < y2 && yp > yn)) {
      sideChosen = true;
      seedX = cx;
      seedY = cy;
    }
    if ((x1 > x2 && xp < xn) || (x1 < x2 && xp > xn)) {
      sideChosen = true;
      seedX = cx;
      seedY = cy;
    }
  }

  if (n == 2) {  // D: straight cut, seed beside its middle
    const int x2 = G.TrailX[2], y2 = G.TrailY[2];
    sideChosen = true;
    if (x1 == x2) {
      const int x0 = x1, ym = (y1 + y2) / 2;
      int left = Tally(true, ym, x0 - 150, x0 - 2);
      int right = Tally(true, ym, x0 + 2, x0 + 148);
      if (left > right) {
        seedX = x0 - 4;
      } else if (right > left) {
        seedX = x0 + 4;
      } else if (x0 > 320) {
        seedX = x0 + 4;
      } else if (x0 < 320) {
        seedX = x0 - 4;
      } else {
        // Kept as the original behaves: the seed stays on the cut, which is
        // blue by now, so the fill paints only the seed pixel.
        seedX = x0;
      }
      seedY = ym;
    }
    if (y1 == y2) {
      const int y0 = y1, xm = (x1 + x2) / 2;
      int top = Tally(false, xm, y0 - 100, y0 - 2);
      int bottom = Tally(false, xm, y0 + 2, y0 + 98);
      if (top > bottom) {
        seedY = y0 - 5;
      } else if (bottom > top) {
        seedY = y0 + 5;
      } else if (y0 > 160) {
        seedY = y0 + 5;
      } else if (y0 < 160) {
        seedY = y0 - 5;
      } else {
        seedY = y0;
      }
      seedX = xm;
    }
  }

  if (!sideChosen) {
    seedX = cx;
    seedY = cy;
  }
}

// Every non-red sample of the fixed grid counts as claimed. The constants do
// not follow the field bounds: a full-size field tops out at 85 %.
double CountCleared() {
  double count = 0;
  for (int y = G.FieldTop + 2; y <= G.FieldBottom - 2; y += 5) {
    int x = G.FieldLeft + 5;
    do {
      if (ProbePixel(x, y) != kFieldColour) count += 1;
      x += 10;
    } while (x < G.FieldRight - 5);
  }
  return std::round(count * 43 / 161280 * 100);
}

}  // namespace

void CaptureArea() {
  // ---- Fill colour: never the field's, the border's or a mine's colour
  // (the roles the reads use); those draws become green, white and cyan.
  int c = Random(16);
  if (c == kFieldColour) {
    c = 2;
  } else if (c == kBorderColour) {
    c = 15;
  } else if (c == kMineColour) {
    c = 3;
  }
  if (G.BonusRound) c = 2;  // green
  SetFillStyle(kSolidFill, c);

  // Provisional seed: the last stored point, before the end is appended.
  int seedX = G.TrailX[G.TrailCount];
  int seedY = G.TrailY[G.TrailCount];

  EraseHazards();
  // The trail in red, so that it does not count in the samples.
  RedrawTrail(kFieldColour);
  ChooseSeed(seedX, seedY);

  // ---- The trail joins the boundary and the chosen side is filled.
  G.TrailCount = static_cast<int16_t>(G.TrailCount - 1);
  RedrawTrail(kBorderColour);
  // The seed pixel is made yellow first, so that a seed on the blue cut is
  // not itself a border pixel: the fill then paints only that pixel.
  PutPixel(seedX, seedY, kYellow);
  FloodFill(seedX, seedY, kBorderColour);

  if (!G.SoundOff) ToneSweep(120, 540, 60, 40);  // the chirp: 120..480 Hz

  // ---- Recount and the numbers of the status bar.
  G.PercentCleared = CountCleared();

  if (!G.BonusRound) {
    G.Score =
        G.PercentCleared * (G.MeanieSets == 2 ? 20 : 10) + G.LevelBaseScore;
    if (G.Score > G.HighScore) {
      G.HighScoreLevel = G.Level;
      G.HighScore = G.Score;
      G.HighScoreText = FormatWhole(G.HighScore, 2, 6);
      RewriteStatusField(kHighScoreField, G.HighScoreText);
    }
    G.ScoreText = FormatWhole(G.Score, 2, 6);
    RewriteStatusField(kScoreField, G.ScoreText);
  }

  G.PercentText = FormatWhole(G.PercentCleared, 2, 2);
  RewriteStatusField(kPercentField, G.PercentText);

  // ---- The cut is over; the meanies start new fans at their next step.
  G.Zapped = 0;
  G.TrailSteps = 0;
  G.TrailCount = 0;
  G.GuardNext = 5;
  G.GuardCount = 0;
  G.History1Count = 0;
  G.History2Count = 0;
}
