// Screenshots of the picture as the window shows it: at 4:3, crisply
// scaled (whole-multiple nearest, then smooth), as PNG. Free of SDL.
#pragma once

#include <string>

// Writes the machine's current picture (palette and DAC applied) scaled to
// `width` x `height` into `path`, as the headless outputs write theirs
// (whole or not at all, never through a link, a failure said on stderr).
bool PcWriteShownPng(const std::string& path, int width, int height);
// The frame itself, 640 x 350 as the machine shows it (the headless
// `screen` output, and F12 with --raw-screenshots).
bool PcWriteScreenPng(const std::string& path);
