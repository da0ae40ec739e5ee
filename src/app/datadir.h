// Where the port keeps its own files: $XDG_DATA_HOME/traxel, by default
// ~/.local/share/traxel (the desktop menu's table, the last replay).
#pragma once

#include <string>

// The directory, made with its missing parents (each private, 0700), as
// an absolute path without a trailing slash; empty when it cannot be had.
std::string PortDataDirectory();
