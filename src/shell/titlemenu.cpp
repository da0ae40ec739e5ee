// The title screen with its tune and flickering title word, the main menu,
// and the menu arrow both menus move with a click.
#include "display/draw.h"
#include "display/fader.h"
#include "display/graph.h"
#include "frontend/frontend.h"
#include "shell/services.h"
#include "shell/shell.h"
#include "shell/state.h"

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
  SetFillStyle(kSolidFill, 4);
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

// ---- The title screen and its tune ----

void TitleScreen() {
  FillBackground();
  DrawPanel(100, 10, 550, 90, 4);
  DrawPanel(100, 150, 550, 315, 4);
  SetFillStyle(kSolidFill, 4);
  Bar(0, 335, 650, 350);
  DrawShadowText(215, 160, 2, 15, kTriplexFont, 2, "ENTER YOUR REQUEST");
  DrawShadowText(190, 200, 1, 2, kTriplexFont, 2, "Begin the game !");
  DrawShadowText(190, 220, 1, 2, kTriplexFont, 2,
                 "Run game Demo/Instructions !");
  DrawShadowText(190, 240, 1, 2, kTriplexFont, 2, "High Score Review !");
  DrawShadowText(190, 260, 1, 2, kTriplexFont, 2, "Exit the game !");
  DrawShadowText(205, 13, 4, 3, kTriplexFont, 7, "TRAXEL");
}

// A note: a tone held for `ms`, then `gap` ms of silence. Plain waits: the
// tune keeps its tempo on any machine and plays whatever SoundOff says.
static void Note(int hz, int ms, int gap) {
  Tone(hz);
  PlainWait(ms);
  Silence();
  PlainWait(gap);
}

static void PhraseA() {
  Note(523, 100, 10);
  Note(523, 50, 20);
}

static void PhraseB() {
  Note(784, 100, 10);
  Note(660, 50, 20);
}

void PlayTitleTune() {
  for (int half = 0; half < 2; ++half) {
    PhraseA();
    PhraseA();
    PhraseA();
    PhraseB();
    PhraseB();
    PhraseB();
  }
  Tone(523);
  PlainWait(400);
  Silence();
}

// ---- The menu ----

void TitleMenu() {
  for (;;) {
    TitleScreen();
    PaletteFadeIn(10);
    G.ArrowX = 185;
    DrawArrow(186, G.MenuItemY[1] + 2, 0, 0);
    DrawArrow(185, G.MenuItemY[1], 14, 0);
    G.MenuChoice = 1;
    PlayTitleTune();  // keys typed meanwhile wait in the keyboard buffer

    // Kept as the original behaves: the key codes are compared as numbers,
    // so "H" and "P" move the arrow like Up and Down, and the 0 that starts
    // an extended key is read on one pass and its scan code on the next.
    for (;;) {
      SetPalette(3, Random(256));  // the title word flickers
      if (!KeyWaiting()) continue;
      G.LastKey = ReadKeyByte();
      if (G.LastKey == 72) {
        MenuUp();
      } else if (G.LastKey == 80 || G.LastKey == 32) {
        MenuDown();
      }
      if (G.LastKey == 13 || G.LastKey == 27) break;
    }
    SetAllPalette(G.DefaultPalette);

    // Leaving from here never shows the farewell screen.
    if (G.LastKey == 27) ExitProgram();
    switch (G.MenuChoice) {
      case 1:
        StartGame();
      case 2:
        PaletteBlackout();
        RunDemo();
        break;
      case 3:
        PaletteBlackout();
        ShowTopScores();
        break;
      default:
        ExitProgram();
    }
  }
}
