// The port's command line: what each option sets, and the one line that
// says what is wrong with a bad one. The game itself takes no options.
#pragma once

#include <string>

#include "platform/config.h"
#include "platform/sdl/sdl_backend.h"

struct Options {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string error;  // kError: what is wrong, for stderr before the usage
  SdlOptions sdl;     // as the command line gives them
  bool fullscreenGiven = false, scaleGiven = false, muteGiven = false,
       volumeGiven = false;
  bool headless = false;
  std::string script;  // --headless SCRIPT
  bool desktop = false;
  // Replays: at most one of these is given (a file name as typed).
  std::string record;  // --record FILE (the window, or with --headless)
  std::string replay;  // --replay FILE (the window)
  std::string verify;  // --verify FILE (on its own)
};

Options ParseOptions(int argc, const char* const* argv);

// The settings of the file under those the command line gave, which win:
// --scale sizes the window afresh, --fullscreen, --mute and --volume N
// replace the file's, and --volume N also turns off a remembered mute.
SdlOptions ResolveSdlOptions(const Options& options, const PcConfig& config);

extern const char kUsageText[];  // the usage lines, for stderr or --help
std::string HelpText();          // the options, one a line, for --help
