// A fresh playfield: the blue screen, the red field, the bonus gauge of a
// bonus round and the scattered mines, then the fade-in.
#include "assets/images.h"
#include "core/colours.h"
#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "playfield/playfield.h"
#include "widgets/widgets.h"

void SetUpPlayfield(int left, int top, int right, int bottom) {
  SetFillStyle(kSolidFill, kBorderColour);
  Bar(0, 0, GetMaxX(), GetMaxY());
  SetFillStyle(kSolidFill, kFieldColour);
  Bar(left, top, right, bottom);

  if (G.BonusRound) {
    // The countdown gauge; the bars' steps paint it blue from the right.
    // Thickness 2 is drawn one pixel wide. The write mode is copy here.
    SetColor(kYellow);
    SetLineStyle(0, 0, 2);
    Rectangle(30, 3, 610, 14);
    SetFillStyle(kSolidFill, kRed);
    Bar(60, 7, 140, 10);
    SetFillStyle(kSolidFill, kGreen);
    Bar(140, 7, 560, 10);
    DrawShadowText(35, 5, 1, 14, kScriptFont, 7, "0 %");
    DrawShadowText(565, 5, 1, 14, kScriptFont, 7, "100 %");
  }

  if (G.MinefieldOn) PlaceMines();

  // The screen was blacked out by the caller: everything appears at once.
  PaletteFadeIn(10);
}

void PlaceMines() {
  for (int i = 1; i <= kMineCapacity; ++i) {
    G.MineX[i] = 0;
    G.MineY[i] = 0;
  }
  G.MineCount = G.Level > 12 ? 36 : 3 * G.Level;

  for (int i = 1; i <= G.MineCount; ++i) {
    int x, y;
    // The four test points are the top, left, bottom and right light-green
    // pixels of the mine picture: a new mine may not put one of them on
    // anything but red ground (the yellow or black of a mine already there).
    // The field always has room, so the search ends.
    for (;;) {
      x = G.FieldLeft + Random(G.FieldRight - G.FieldLeft - 21 + 1);
      y = G.FieldTop + Random(G.FieldBottom - G.FieldTop - 21 + 1);
      if (GetPixel(x + 10, y + 1) == kFieldColour &&
          GetPixel(x + 1, y + 9) == kFieldColour &&
          GetPixel(x + 10, y + 17) == kFieldColour &&
          GetPixel(x + 19, y + 9) == kFieldColour) {
        break;
      }
    }
    G.MineX[i] = static_cast<int16_t>(x);
    G.MineY[i] = static_cast<int16_t>(y);
    // On red the light green shows yellow (14) and the red black (0).
    PutImage(x, y, MineImage, kPutXor);
  }
}
