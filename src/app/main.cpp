// The program's entry: the port's options, the choice of backend, then the
// game's start-up. The game itself takes no options.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/replay_main.h"
#include "platform/config.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/places.h"
#include "platform/os/process.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/shell.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "0"
#endif

namespace {

// Started from the desktop menu there is no meaningful current directory:
// the game runs in the port's data directory and keeps its high-score file
// there. When that cannot be had it stays where it is, without a word.
void EnterDataDirectory() {
  std::string dir = PcDataDirectory();
  if (!dir.empty() && !PcChangeDirectory(dir)) {
    // Not entered after all: the current directory serves.
  }
}

int Usage() {
  std::fputs(kUsageText, stderr);
  return 2;
}

// The settings file's values under the command line's. A bad line, or a
// file that is no settings file at all, is passed over with one line said;
// the run goes on with the rest, or the defaults.
SdlOptions WindowOptions(const Options& options) {
  const std::string path = PcConfigPath();
  std::string warning;
  const PcConfig config = PcReadConfig(path, &warning);
  // It names the file, whose name comes from the environment: escaped.
  if (!warning.empty())
    std::fprintf(stderr, "traxel: %s\n", EscapeForMessage(warning).c_str());
  SdlOptions sdl = ResolveSdlOptions(options, config);
  sdl.configPath = path;
  // A game from the desktop menu runs in the hidden data directory: its
  // screenshots go where the desktop keeps pictures, else beside its table.
  if (options.desktop) {
    sdl.screenshotDir = PcPicturesDirectory();
    if (sdl.screenshotDir.empty()) sdl.screenshotDir = PcDataDirectory();
  }
  return sdl;
}

int RunHeadless(const std::string& path, const ReplayOptions& replay) {
  // The name as typed may hold any byte; it is shown escaped.
  const std::string shown = EscapeForMessage(path);
  // A directory, a file that may not be read or a read that fails part-way
  // is an error, never an empty script; a pipe (`--headless <(...)`) is read
  // to its end.
  std::string text, why;
  if (!PcReadWholeFile(path, &text, &why)) {
    std::fprintf(stderr, "traxel: cannot read the script %s: %s\n",
                 shown.c_str(), why.c_str());
    return 2;
  }
  PcUseHeadless();
  std::string error;
  Script outputs;
  if (!PcHeadlessLoadScript(text, &error) ||
      (ParseScript(text, &outputs, &error) &&
       !CheckScriptOutputs(outputs, &error))) {
    std::fprintf(stderr, "%s: %s\n", shown.c_str(), error.c_str());
    return 2;
  }
  if (int refused = BeginReplay(replay, false)) return refused;
  int status = EndReplay(RunGame());
  std::cout.flush();
  if (int line = PcHeadlessFirstUnrunLine())
    std::fprintf(stderr,
                 "%s: the program ended before line %d of the script ran\n",
                 shown.c_str(), line);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: what the program prints reaches its terminal, and
  // a signal that arrives while the options are read ends the program as it
  // does later, with status 0.
  PcAttachTerminal();
  PcInstallSignalHandlers();
  // The arguments as UTF-8, whatever the system passed them in.
  const std::vector<std::string> args = PcArguments(argc, argv);
  std::vector<char*> argp;
  for (const std::string& arg : args)
    argp.push_back(const_cast<char*>(arg.c_str()));
  argp.push_back(nullptr);
  const Options options =
      ParseOptions(static_cast<int>(args.size()), argp.data());
  switch (options.action) {
    case Options::Action::kHelp:
      std::fputs(kUsageText, stdout);
      std::fputs("\n", stdout);
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case Options::Action::kVersion:
      std::printf("traxel %s\n", TRAXEL_VERSION);
      return 0;
    case Options::Action::kError:
      std::fprintf(stderr, "traxel: %s\n", options.error.c_str());
      return Usage();
    case Options::Action::kRun:
      break;
  }
  const char* script = options.headless ? options.script.c_str() : nullptr;
  const bool desktop = options.desktop;
  const ReplayOptions replay = ReplayOptionsOf(options);  // before any chdir
  std::string scriptPath = script ? script : "";
  // A game in the window started where its table does not belong (on
  // Windows: anywhere but its own writable folder) keeps it in the data
  // directory, as the desktop menu's does.
  const bool window = !script && replay.verify.empty();
  if (desktop || (window && !PcCurrentDirectoryHoldsTable())) {
    // A script named relative to where the program was started stays found.
    if (script) scriptPath = PcAbsolutePath(script);
    EnterDataDirectory();
  }
  try {
    if (!replay.verify.empty()) return VerifyReplay(replay.verify, RunGame);
    if (script) return RunHeadless(scriptPath, replay);
    PcUseSdl(WindowOptions(options));
    if (int refused = BeginReplay(replay, true)) return refused;
    return EndReplay(RunGame());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "traxel: %s\n", e.what());
    return 1;
  }
}
