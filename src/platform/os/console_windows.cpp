// The standard streams (console.h) on Windows.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
#include <fcntl.h>
#include <io.h>
// clang-format on

#include <cstdio>

#include "platform/os/console.h"

namespace {

bool Usable(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE &&
         GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void PcAttachTerminal() {
  const bool outUsable = Usable(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool errUsable = Usable(GetStdHandle(STD_ERROR_HANDLE));
  // Output already sent to a file or a pipe (or a console program's own)
  // stays there. Started from a console otherwise: write to that one. A
  // double-click has none, and the output goes nowhere, as it should.
  if ((!outUsable || !errUsable) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!outUsable && !std::freopen("CONOUT$", "w", stdout)) {
      // Stays without output.
    }
    if (!errUsable && !std::freopen("CONOUT$", "w", stderr)) {
      // Stays without output.
    }
    SetConsoleOutputCP(CP_UTF8);
  }
  // The bytes as the program writes them: a line ends in "\n" as it does
  // on Linux, in a file as on the console.
  // (A program started by a double-click has no streams at all.)
  if (_fileno(stdout) >= 0) _setmode(_fileno(stdout), _O_BINARY);
  if (_fileno(stderr) >= 0) _setmode(_fileno(stderr), _O_BINARY);
}

// The sound drivers of Windows print nothing on stderr: nothing to quiet.
PcQuietStderr::PcQuietStderr() : saved_(-1) {}
PcQuietStderr::~PcQuietStderr() = default;
