// Where the program keeps its files on this system, and the local time of
// day. Each system's implementation stands in its own file beside this one
// (places_posix.cpp, ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The port's own data directory (the desktop menu's table, the last
// replay): $XDG_DATA_HOME/traxel, by default ~/.local/share/traxel. Made
// with its missing parents, each private (0700); an absolute path without a
// trailing slash, empty when it cannot be had.
std::string PcDataDirectory();

// The directory the settings file belongs in: $XDG_CONFIG_HOME/traxel, by
// default ~/.config/traxel. Not made here; empty when there is no home.
std::string PcConfigDirectory();

// The desktop's pictures directory, where screenshots of a game started
// from the desktop menu go: the user's XDG_PICTURES_DIR as xdg-user-dir
// gives it (read from $XDG_CONFIG_HOME/user-dirs.dirs; no program is run),
// else ~/Pictures; only an existing directory counts, and a pictures
// directory set to the home itself (the XDG way to turn it off) does not.
// On Windows the user's Pictures folder. Empty when there is none.
std::string PcPicturesDirectory();

// One value of a user-dirs.dirs file: `XDG_<name>_DIR="$HOME/..."` or
// `="/..."`, with `home` for $HOME and \-escapes undone. Empty when the
// file does not set it (or sets it to something else than those forms).
std::string PcUserDirFromFile(std::string_view bytes, std::string_view name,
                              const std::string& home);

// How --help names these places on this system: the --desktop option's
// lines, the data directory (where last.trx goes) and the closing sentences
// after "Pause freezes the game until the next key. " (screenshots, the
// table and the settings file).
struct PcPlacesHelp {
  const char* desktopOption;
  const char* dataDirectory;
  const char* closing;
};
extern const PcPlacesHelp kPcPlacesHelp;

// The local time of day in microseconds since midnight.
uint64_t PcLocalTimeOfDayMicros();

// The local date and time now, written by strftime's `format`.
std::string PcLocalTimeText(const char* format);
