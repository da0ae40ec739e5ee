// Ctrl-C, Ctrl-Break and closing the console end the program as closing the
// window does: the handler, which Windows runs on a thread of its own, only
// notes the event, and the next platform call unwinds with status 0. A
// closed console, a logoff or a shutdown ends the process as soon as the
// handler returns, so there the handler waits for the game to end first
// (Windows grants it some seconds), and the table is left whole.
#include <windows.h>

#include <atomic>

#include "platform/platform.h"

namespace {

std::atomic<bool> signalled{false};

BOOL WINAPI NoteConsoleEvent(DWORD event) {
  if (signalled.exchange(true)) {
    // A second Ctrl-C while the first has not yet been acted on: whatever
    // holds the program up, the user wants it gone now.
    return FALSE;  // the default handler ends the process
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
      event == CTRL_SHUTDOWN_EVENT) {
    // The process ends when the game has unwound (main returns); until then
    // this thread keeps Windows from ending it half-way through a write.
    Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

void PcInstallSignalHandlers() {
  SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

bool PcSignalNoted() { return signalled.load(); }

void PcCheckSignal() {
  if (signalled.load()) throw ProgramExit{0, true};
}
