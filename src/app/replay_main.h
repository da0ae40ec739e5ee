// The program's replay options: --record FILE, --replay FILE, --verify FILE,
// and the last replay that every game played in the window leaves behind.
#pragma once

#include <string>

struct Options;

struct ReplayOptions {
  std::string record;  // --record FILE, as an absolute path
  std::string replay;  // --replay FILE
  std::string verify;  // --verify FILE
  std::string script;  // --headless SCRIPT, which --record must not replace
};

// The command line's replay files, named from where the program started.
ReplayOptions ReplayOptionsOf(const Options& options);

// --verify FILE: plays the replay headless as fast as it goes and compares
// it with the recording. Returns the exit status: 0 verified, 1 it went
// another way or a check was never reached, 2 refused (not a replay,
// damaged, another program version, more play than its size allows), 3
// verified but not a clean run (the test keys were used), 4 interrupted by
// a signal, 6 not checked: this machine could not play it back (no private
// directory to play in, no room there for the table's copy).
int VerifyReplay(const std::string& path, int (*runGame)());

// Around a run on the backend already chosen: BeginReplay starts recording
// (--record; in the window also the last replay) or sets up the playback
// (--replay, window only), and returns 0, or the exit status to end with at
// once. EndReplay finishes it after the run ended with `status` and returns
// the program's exit status (5 when --record FILE could not be written to
// its end; a playback's as for --verify).
int BeginReplay(const ReplayOptions& options, bool window);
int EndReplay(int status);
