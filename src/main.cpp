// The program's entry: the port's options, the choice of backend, then the
// game's start-up. The game itself takes no options.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/shell.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "usage: traxel [--fullscreen] [--scale N] [--mute] [--desktop]\n"
    "       traxel --headless SCRIPT\n"
    "       traxel --help | --version\n";

const char kHelp[] =
    "TRAXEL - claim the red field, dodge the meanies.\n"
    "\n"
    "  --fullscreen     start in fullscreen (Alt-Enter toggles)\n"
    "  --scale N        window of N x 640 x 480 pixels\n"
    "  --mute           no sound\n"
    "  --desktop        keep the high-score file in $XDG_DATA_HOME/traxel\n"
    "                   (~/.local/share/traxel), as the desktop menu does\n"
    "  --headless SCRIPT  run without a window, driven by SCRIPT\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "F12 writes a screenshot traxel-YYYYMMDD-HHMMSS.png here.\n";

// Started from the desktop menu there is no meaningful current directory:
// the game runs in $XDG_DATA_HOME/traxel (by default ~/.local/share/traxel),
// made with its parents if need be, and keeps its high-score file there.
// When that cannot be had it stays where it is, without a word.
void EnterDataDirectory() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;  // a relative value is invalid and ignored
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return;
    base = std::string(home) + "/.local/share";
  }
  std::string dir = base + "/traxel";
  // Each missing directory is made private (0700), as the base directories
  // of the XDG layout are meant to be.
  for (std::size_t slash = 1; slash != std::string::npos;) {
    slash = dir.find('/', slash + 1);
    std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
  if (chdir(dir.c_str()) != 0) {
    // Not entered after all: the current directory serves.
  }
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Runs the game until it ends; returns its exit status.
int RunGame() {
  try {
    StartUp();
  } catch (const ProgramExit& e) {
    return e.status;
  }
  return 0;
}

int RunHeadless(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "traxel: cannot read %s\n", path.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  PcUseHeadless();
  std::string error;
  if (!PcHeadlessLoadScript(text.str(), &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  int status = RunGame();
  std::cout.flush();
  if (int line = PcHeadlessFirstUnrunLine())
    std::fprintf(stderr,
                 "%s: the program ended before line %d of the script ran\n",
                 path.c_str(), line);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: a signal that arrives while the options are read
  // must end the program as it does later, with status 0.
  PcInstallSignalHandlers();
  SdlOptions sdl;
  const char* script = nullptr;
  bool desktop = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs("\n", stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("traxel %s\n", TRAXEL_VERSION);
      return 0;
    } else if (arg == "--fullscreen") {
      sdl.fullscreen = true;
    } else if (arg == "--mute") {
      sdl.mute = true;
    } else if (arg == "--desktop") {
      desktop = true;
    } else if (arg == "--scale" && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || n < 1 || n > 16) {
        std::fprintf(stderr, "traxel: --scale takes a whole number 1..16\n");
        return Usage();
      }
      sdl.scale = static_cast<int>(n);
    } else if (arg == "--headless" && i + 1 < argc) {
      script = argv[++i];
    } else {
      std::fprintf(stderr, "traxel: unknown option %s\n", arg.c_str());
      return Usage();
    }
  }
  std::string scriptPath = script ? script : "";
  if (desktop) {
    // A script named relative to where the program was started stays found.
    if (script && script[0] != '/') {
      char* cwd = getcwd(nullptr, 0);
      if (cwd) scriptPath = std::string(cwd) + "/" + script;
      std::free(cwd);
    }
    EnterDataDirectory();
  }
  try {
    if (script) return RunHeadless(scriptPath);
    PcUseSdl(sdl);
    return RunGame();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "traxel: %s\n", e.what());
    return 1;
  }
}
