// Where the program keeps its files, and the local time (places.h), on a
// POSIX system: the XDG base directories, the home from the user database
// when HOME is unset.
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/os/files.h"
#include "platform/os/places.h"

namespace {

// $VARIABLE when it holds an absolute path (a relative value is invalid by
// the XDG rules and ignored), else HOME/`fallback`; empty without a home.
// The home directory: HOME when it is an absolute path, else the user
// database's; empty without one.
std::string Home() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  return home && home[0] == '/' ? home : "";
}

std::string XdgBase(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  if (xdg && xdg[0] == '/') return xdg;
  const std::string home = Home();
  if (home.empty()) return "";
  return home + "/" + fallback;
}

}  // namespace

std::string PcDataDirectory() {
  const std::string base = XdgBase("XDG_DATA_HOME", ".local/share");
  if (base.empty()) return "";
  // Each missing directory is made private (0700), as the base directories
  // of the XDG layout are meant to be.
  const std::string dir = base + "/traxel";
  std::string ignored;
  return PcMakeDirectories(dir, true, &ignored) ? dir : "";
}

std::string PcConfigDirectory() {
  const std::string base = XdgBase("XDG_CONFIG_HOME", ".config");
  return base.empty() ? "" : base + "/traxel";
}

std::string PcPicturesDirectory() {
  const std::string home = Home();
  std::string configured;
  const std::string config = XdgBase("XDG_CONFIG_HOME", ".config");
  std::string bytes;
  PcReadFailure ignored;
  if (!config.empty() &&
      PcReadSmallFile(config + "/user-dirs.dirs", 64 * 1024, &bytes, &ignored))
    configured = PcUserDirFromFile(bytes, "PICTURES", home);
  while (configured.size() > 1 && configured.back() == '/')
    configured.pop_back();
  if (!configured.empty() && configured != home &&
      PcKindOf(configured) == PcFileKind::Directory)
    return configured;
  if (!home.empty() && PcKindOf(home + "/Pictures") == PcFileKind::Directory)
    return home + "/Pictures";
  return "";
}

uint64_t PcLocalTimeOfDayMicros() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  return ((static_cast<uint64_t>(tm.tm_hour) * 60 + tm.tm_min) * 60 +
          tm.tm_sec) *
             1'000'000ull +
         static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

std::string PcLocalTimeText(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

const PcPlacesHelp kPcPlacesHelp = {
    "  --desktop          keep the high-score file in $XDG_DATA_HOME/traxel\n"
    "                     (~/.local/share/traxel), as the desktop menu does\n",
    "$XDG_DATA_HOME/traxel",
    "F12 writes a screenshot\n"
    "traxel-YYYYMMDD-HHMMSS.png here (with --desktop in the desktop's\n"
    "pictures directory). The window's size and place, full\n"
    "screen and the sound are kept in $XDG_CONFIG_HOME/traxel/traxel.conf\n"
    "(~/.config/traxel/traxel.conf); options given here win over it.\n",
};
