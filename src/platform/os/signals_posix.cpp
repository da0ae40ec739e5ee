// SIGTERM, SIGINT and SIGHUP end the program as closing the window does: the
// handler only notes the signal, the next platform call unwinds with status 0
// as a player's way out (the run's best score is saved on the way).
// SIGXFSZ is ignored: a write past the file-size limit then fails like a full
// disk, which every writer handles, instead of killing the program.
#include <signal.h>

#include "platform/platform.h"

namespace {

volatile sig_atomic_t signalled = 0;

void NoteSignal(int sig) {
  if (signalled) {
    // A second signal while the first has not yet been acted on: whatever
    // holds the program up, the user wants it gone now.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  signalled = 1;
}

}  // namespace

void PcInstallSignalHandlers() {
  signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    // A signal the program was started with ignored (nohup, a background
    // job of a plain shell) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking sleep wakes up
    sigaction(sig, &action, nullptr);
  }
}

bool PcSignalNoted() { return signalled != 0; }

void PcCheckSignal() {
  if (signalled) throw ProgramExit{0, true};
}
