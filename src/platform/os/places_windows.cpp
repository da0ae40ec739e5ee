// Where the program keeps its files, and the local time (places.h), on
// Windows: the user's roaming application data folder (%APPDATA%\traxel),
// for the settings as for the data; the time of day from the local clock.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
#include <shlobj.h>
// clang-format on

#include <ctime>

#include "platform/os/files.h"
#include "platform/os/places.h"
#include "platform/os/wide_windows.h"

namespace {

// %APPDATA%\traxel as the shell names it (not the environment, which any
// parent may have changed); empty when it cannot be had.
std::string AppDataTraxel() {
  wchar_t* base = nullptr;
  std::string dir;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr,
                           &base) == S_OK &&
      base)
    dir = PcUtf8(base) + "\\traxel";
  CoTaskMemFree(base);
  return dir;
}

}  // namespace

std::string PcDataDirectory() {
  const std::string dir = AppDataTraxel();
  if (dir.empty()) return "";
  std::string ignored;
  return PcMakeDirectories(dir, true, &ignored) ? dir : "";
}

std::string PcConfigDirectory() { return AppDataTraxel(); }

std::string PcPicturesDirectory() {
  // The user's Pictures folder as the shell names it, when it is there.
  wchar_t* base = nullptr;
  std::string dir;
  if (SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &base) == S_OK &&
      base)
    dir = PcUtf8(base);
  CoTaskMemFree(base);
  return !dir.empty() && PcKindOf(dir) == PcFileKind::Directory ? dir : "";
}

uint64_t PcLocalTimeOfDayMicros() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  SYSTEMTIME utc{}, local{};
  FileTimeToSystemTime(&now, &utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  const uint64_t ticks =
      (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // Time zones move by whole minutes: the second's fraction is the clock's.
  return ((static_cast<uint64_t>(local.wHour) * 60 + local.wMinute) * 60 +
          local.wSecond) *
             1'000'000ull +
         (ticks % 10'000'000ull) / 10;
}

std::string PcLocalTimeText(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_s(&tm, &t);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// A game in the window keeps its table beside traxel.exe only when started
// from the program's own folder where it may write (main.cpp); the settings
// are always in %APPDATA%\traxel.
const PcPlacesHelp kPcPlacesHelp = {
    "  --desktop          keep the high-score file in %APPDATA%\\traxel\n"
    "                     wherever the game is started\n",
    "%APPDATA%\\traxel",
    "F12 writes a screenshot\n"
    "traxel-YYYYMMDD-HHMMSS.png beside the high-score file (with --desktop\n"
    "in the Pictures folder). A game in the window keeps the high-score\n"
    "file traxel.scr beside traxel.exe when it is started from the\n"
    "program's own folder and may write there, else in %APPDATA%\\traxel.\n"
    "The window's size and place, full screen and the sound are kept in\n"
    "%APPDATA%\\traxel\\traxel.conf; options given here win over it.\n",
};
