// Where the program keeps its files on this system, and the local time of
// day. Each system's implementation stands in its own file beside this one
// (places_posix.cpp, ...).
#pragma once

#include <cstdint>
#include <string>

// The port's own data directory (the desktop menu's table, the last
// replay): $XDG_DATA_HOME/traxel, by default ~/.local/share/traxel. Made
// with its missing parents, each private (0700); an absolute path without a
// trailing slash, empty when it cannot be had.
std::string PcDataDirectory();

// The directory the settings file belongs in: $XDG_CONFIG_HOME/traxel, by
// default ~/.config/traxel. Not made here; empty when there is no home.
std::string PcConfigDirectory();

// The local time of day in microseconds since midnight.
uint64_t PcLocalTimeOfDayMicros();

// The local date and time now, written by strftime's `format`.
std::string PcLocalTimeText(const char* format);
