// The title screen with its tune and flickering title word, and the main
// menu.
#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "frontend/frontend.h"
#include "platform/keycodes.h"
#include "shell/shell.h"
#include "widgets/widgets.h"

// ---- The title screen and its tune ----

void TitleScreen() {
  FillBackground();
  DrawPanel(100, 10, 550, 90, 4);
  DrawPanel(100, 150, 550, 315, 4);
  SetFillStyle(kSolidFill, kRed);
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
      if (G.LastKey == kScanUp) {
        MenuUp();
      } else if (G.LastKey == kScanDown || G.LastKey == kKeySpace) {
        MenuDown();
      }
      if (G.LastKey == kKeyEnter || G.LastKey == kKeyEsc) break;
    }
    SetAllPalette(G.DefaultPalette);

    // Leaving from here never shows the farewell screen.
    if (G.LastKey == kKeyEsc) ExitProgram();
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
