// The program's start on this system: its arguments as UTF-8, and whether
// the current directory is where the player expects the high-score table. Each
// system's implementation stands in its own file beside this one
// (process_posix.cpp, process_windows.cpp).
#pragma once

#include <string>
#include <vector>

// The command line as UTF-8 strings, the program's name first.
std::vector<std::string> PcArguments(int argc, char** argv);

// Whether a game in the window keeps its table in the current directory.
// True on POSIX systems (the data directory only with --desktop). On Windows
// only when the current directory is the program's own folder and may be
// written there; otherwise the game uses the data directory.
bool PcCurrentDirectoryHoldsTable();
