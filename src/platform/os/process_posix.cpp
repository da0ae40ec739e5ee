// The program's start (process.h) on a POSIX system: the arguments are the
// bytes given, the current directory serves.
#include "platform/os/process.h"

std::vector<std::string> PcArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool PcCurrentDirectoryHoldsTable() { return true; }
