// The page's entry: the web backend, the game's directory in the browser's
// storage (mounted and read in before main runs), then the game's start-up,
// recorded as the window's games are (the last replay beside the table), or
// a replay the player loaded, played back.

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/replay_main.h"
#include "frontend/scorefile.h"
#include "platform/os/files.h"
#include "platform/platform.h"
#include "platform/web/web_backend.h"
#include "shell/shell.h"

extern "C" {
// The page's journals of tables saved as a page went (pre.js): the next
// one is put in kJournalRead / kJournalSaved (1), or there is none left
// (0); `done` says whether it is stored (then it goes).
int traxel_journal_next();
void traxel_journal_done(int stored);
}

namespace {

// Where the page puts a replay the player chose to watch (in memory only).
constexpr const char* kPlaybackFile = "/tmp/play.trx";
// A journal: the table as that page had read it and the table it saved.
constexpr const char* kJournalRead = "/tmp/journal-read.scr";
constexpr const char* kJournalSaved = "/tmp/journal-saved.scr";

// A page that went saved its game into its own copy of the table. That
// save is made again here, into the stored table, as any save is: under
// the table's lock, the one entry it added entered into what other tabs
// saved meanwhile.
void EnterJournals() {
  while (traxel_journal_next()) {
    const TopScoreTable loaded =
        ParseTopScoreFile(ReadTopScoreFile(kJournalRead).bytes);
    traxel_journal_done(SaveTopScoreFile(
        kTopScoreFileName,
        ParseTopScoreFile(ReadTopScoreFile(kJournalSaved).bytes), &loaded));
  }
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
  // With the backend in place (it stores the table) and before anything
  // reads the table (the replay's header holds it).
  EnterJournals();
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
