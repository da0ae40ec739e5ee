// Tests set video memory the way drawings do, through a PcVideoWrite, so
// every change they make is noted like a drawing's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

// One pixel, at screen coordinates.
inline void PokeVideo(int x, int y, uint8_t colour) {
  PcVideoWrite(y, y, x, x).Set(x, y, colour);
}

// A whole screen of colour numbers, row by row.
inline void LoadScreen(const uint8_t* colours) {
  PcVideoWrite screen(0, kScreenHeight - 1);
  for (int y = 0; y < kScreenHeight; ++y)
    screen.Put(0, y, colours + y * kScreenWidth, kScreenWidth);
}
inline void LoadScreen(const std::vector<uint8_t>& colours) {
  LoadScreen(colours.data());
}
