// The menu arrow both menus move with a click, and the flickering wait for
// a key the closing screens end with.
#include <cstdint>

#include "core/services.h"
#include "core/state.h"
#include "display/graph.h"
#include "widgets/widgets.h"

// ---- The arrow ----

void DrawArrow(int x, int y, int colour, int direction) {
  int d = direction == 1 ? 1 : -1;  // 1: body to the right of the tip
  SetLineStyle(0, 0, 2);            // a 1-pixel line
  SetColor(colour);
  MoveTo(x, y);
  LineTo(x + 15 * d, y + 8);
  LineTo(x + 15 * d, y + 3);
  LineTo(x + 35 * d, y + 3);
  LineTo(x + 35 * d, y - 3);
  LineTo(x + 15 * d, y - 3);
  LineTo(x + 15 * d, y - 8);
  LineTo(x, y);
  SetFillStyle(kSolidFill, colour);
  FloodFill(x + 5 * d, y, colour);
}

// The arrow tip's y for the selected item. A choice outside 1..4 (never set
// by the menus) is read as item 1 rather than off the end of the table.
static int ArrowTipY() {
  if (G.MenuChoice < 1 || G.MenuChoice > 4) G.MenuChoice = 1;
  return G.MenuItemY[G.MenuChoice];
}

// Paints the arrow and its shadow over, moves the choice by `step` with
// wrap-around, and draws them again at the new item with a click.
static void MoveArrow(int step) {
  SetFillStyle(kSolidFill, kRed);
  Bar(G.ArrowX - 35, ArrowTipY() - 8, G.ArrowX + 1, ArrowTipY() + 10);
  int choice = G.MenuChoice + step;
  if (choice < 1) choice = 4;
  if (choice > 4) choice = 1;
  G.MenuChoice = static_cast<int16_t>(choice);
  Tone(200);  // the click sounds whatever SoundOff says
  DrawArrow(G.ArrowX + 1, ArrowTipY() + 2, 0, 0);
  DrawArrow(G.ArrowX, ArrowTipY(), 14, 0);
  PlainWait(100);
  Silence();
}

void MenuUp() { MoveArrow(-1); }
void MenuDown() { MoveArrow(+1); }

// ---- Waiting for a key ----

void FlickerUntilKey(int pause, int flickerEntry, int blinkEntry,
                     int blinkColour) {
  do {
    ScaledWait(pause);
    SetPalette(flickerEntry, Random(16));
    if (blinkEntry >= 0) SetPalette(blinkEntry, 0);
    ScaledWait(pause);
    if (blinkEntry >= 0) SetPalette(blinkEntry, blinkColour);
  } while (!KeyWaiting());
}
