// The page's entry: the web backend, the game's directory in the browser's
// storage (mounted and read in before main runs), then the game's start-up.

#include <cstdio>
#include <exception>

#include "platform/os/files.h"
#include "platform/platform.h"
#include "platform/web/web_backend.h"
#include "shell/shell.h"

int main() {
  // The high-score table is kept in the current directory, as on DOS.
  if (!PcChangeDirectory("/home/traxel")) {
    // Without it the table lives in memory for the visit.
  }
  PcUseWeb();
  int status = 0;
  try {
    StartUp();
  } catch (const ProgramExit& e) {
    if (e.left) PcSaveBestScoreOnLeaving();
    status = e.status;
  } catch (const std::exception& e) {
    // Whatever went wrong, the page must not hang on it.
    std::fprintf(stderr, "traxel: %s\n", e.what());
    status = 1;
  }
  PcWebEnded(status);
  return status;
}
