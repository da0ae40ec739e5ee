// The fast pixel probe: the colour of one screen point, read straight from
// video memory, as the game's screen-as-state rules read it.
#pragma once

#include "platform/platform.h"

// Colour number 0..15 of the pixel at (x, y), read straight from video
// memory with no viewport offset: the same as GetPixel on every screen
// point. Off the screen (some capture samples fall there) it returns 0,
// black, which the game treats as neither claimed nor unclaimed ground.
// Inline because the capture and the guard points call it in tight loops.
inline int ProbePixel(int x, int y) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(kScreenWidth) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(kScreenHeight)) {
    return 0;
  }
  return PcVideoMemory()[y * kScreenWidth + x] & 0x0F;
}
