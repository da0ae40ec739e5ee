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
std::string XdgBase(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return "";
  return std::string(home) + "/" + fallback;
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
