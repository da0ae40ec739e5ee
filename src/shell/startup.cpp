// Start-up from the prompt into graphics with every field at its start
// value, into the title menu.
#include <cstdio>

#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "widgets/widgets.h"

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
    // A failed start is not a game played: scripts and package checks
    // can tell the two apart. No file has been touched.
    throw ProgramExit{kGraphicsErrorStatus};
  }
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
  ClearViewPort();
  G.DefaultPalette = GetDefaultPalette();
  InitGameState();
  // The timer's overhead is measured once more now that graphics run.
  TimerCalibrate();
  SetSaveUnderReport(MessageBoxSaveUnder);
  PcSetStateWriter(WriteGameState);
  // From the first game on, every way out keeps the run's best score.
  ForgetGamesPlayed();
  PcSetLeavingSave(SaveBestScoreOnLeaving);

  LoadTopScores();
  PaletteBlackout();  // the title screen is drawn unseen, then faded in
  TitleMenu();
}

int RunGame() {
  try {
    StartUp();
  } catch (const ProgramExit& e) {
    if (e.left) PcSaveBestScoreOnLeaving();
    return e.status;
  }
  return 0;
}
