// The page's entry: the web backend, the game's directory in the browser's
// storage (mounted and read in before main runs), then the game's start-up,
// recorded as the window's games are (the last replay beside the table), or
// a replay the player loaded, played back.

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/replay_main.h"
#include "platform/os/files.h"
#include "platform/platform.h"
#include "platform/web/web_backend.h"
#include "shell/shell.h"

namespace {

// Where the page puts a replay the player chose to watch (in memory only).
constexpr const char* kPlaybackFile = "/tmp/play.trx";

int RunGame() {
  try {
    StartUp();
  } catch (const ProgramExit& e) {
    if (e.left) PcSaveBestScoreOnLeaving();
    return e.status;
  }
  return 0;
}

}  // namespace

extern "C" {
// The page is being closed or hidden (pagehide, visibilitychange): the
// run's best score is saved as any other way out saves it, when a game was
// played. The page keeps the storage from waiting meanwhile, so the table
// file is written at once and the page copies it before it goes.
EMSCRIPTEN_KEEPALIVE void traxel_save_on_leaving() {
  PcSaveBestScoreOnLeaving();
}
}

int main() {
  // The high-score table is kept in the current directory, as on DOS.
  if (!PcChangeDirectory("/home/traxel")) {
    // Without it the table lives in memory for the visit.
  }
  // The port's own files (the last replay) go beside it, into the
  // browser's storage: /home/traxel.
  setenv("XDG_DATA_HOME", "/home", 1);
  ReplayOptions replay;
  if (PcKindOf(kPlaybackFile) == PcFileKind::Regular)
    replay.replay = kPlaybackFile;
  PcUseWeb(!replay.replay.empty());
  int status = 0;
  try {
    status = BeginReplay(replay, true);
    if (status == 0) status = EndReplay(RunGame());
  } catch (const std::exception& e) {
    // Whatever went wrong, the page must not hang on it.
    std::fprintf(stderr, "traxel: %s\n", e.what());
    status = 1;
  }
  PcWebEnded(status);
  return status;
}
