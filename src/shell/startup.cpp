// Start-up from the prompt into graphics with every field at its start
// value, and the two ways the program ends: the farewell screen and exit.
#include <cstdio>

#include "display/draw.h"
#include "display/fader.h"
#include "display/graph.h"
#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "platform/platform.h"
#include "shell/services.h"
#include "shell/shell.h"
#include "shell/state.h"

void StartUp() {
  // The support services first: the fader's tables, then the stopwatch's
  // overhead, all before graphics start.
  InitFader();
  TimerCalibrate();

  // The driver and the stroked fonts are compiled into the program, so the
  // only thing that can refuse is opening the display itself.
  if (InitGraph() < 0) {
    RestoreCrtMode();
    std::fputs("Graphics error\n", stdout);
    std::fflush(stdout);
    throw ProgramExit{0};  // no file has been touched
  }
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
  ClearViewPort();
  G.DefaultPalette = GetDefaultPalette();
  InitGameState();
  PcSetStateWriter(WriteGameState);

  LoadTopScores();
  PaletteBlackout();  // the title screen is drawn unseen, then faded in
  TitleMenu();
}

void ExitProgram() {
  PaletteFadeOut(50);
  PlainWait(2000);
  CloseGraph();
  // Clearing the text screen has nothing to do here: the window is gone.
  throw ProgramExit{0};
}

void FarewellScreen() {
  // The caller has blacked the screen out; it is drawn unseen.
  FillBackground();
  DrawPanel(100, 50, 550, 150, 4);
  SetFillStyle(kSolidFill, 0);
  Bar(0, 335, 650, 350);
  DrawShadowText(168, 86, 4, 2, kTriplexFont, 6, "T R A X E L");
  DrawShadowText(230, 338, 1, 2, kScriptFont, 5, "Press Any Key To Exit");
  PaletteFadeIn(5);
  // The green texts flicker through random colours until a key is pressed;
  // the key stays in the buffer.
  do {
    ScaledWait(50);
    SetPalette(2, Random(16));
    ScaledWait(50);
  } while (!KeyWaiting());
  ExitProgram();
}
