// The program's entry: the port's options, the choice of backend, then the
// game's start-up. The game itself takes no options.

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
#include "shell/state.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "usage: traxel [--fullscreen] [--scale N] [--mute]\n"
    "       traxel --headless SCRIPT\n"
    "       traxel --help | --version\n";

const char kHelp[] =
    "TRAXEL - claim the red field, dodge the meanies.\n"
    "\n"
    "  --fullscreen     start in fullscreen (Alt-Enter toggles)\n"
    "  --scale N        window of N x 640 x 480 pixels\n"
    "  --mute           no sound\n"
    "  --headless SCRIPT  run without a window, driven by SCRIPT\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "F12 writes a screenshot traxel-YYYYMMDD-HHMMSS.png here.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Runs the game until it ends; returns its exit status.
int RunGame() {
  PcSetStateWriter(WriteGameState);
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
  SdlOptions sdl;
  const char* script = nullptr;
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
  PcInstallSignalHandlers();
  try {
    if (script) return RunHeadless(script);
    PcUseSdl(sdl);
    return RunGame();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "traxel: %s\n", e.what());
    return 1;
  }
}
