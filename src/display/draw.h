// Drawing helpers every screen uses: the fast pixel probe, shadowed text,
// raised panels, the patterned background and message boxes.
#pragma once

#include <string_view>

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

// Text drawn twice: in black at (x + 2 shadow, y + shadow), then in colour
// at (x, y). Leaves the colour at `colour` and the text style at
// (font, horizontal, size).
void DrawShadowText(int x, int y, int shadow, int colour, int font, int size,
                    std::string_view text);
// Raised panel with face (x1, y1)-(x2, y2); the bevel reaches out to
// (x1 - 5, y1 - 4)-(x2 + 5, y2 + 4). Leaves a solid 1-pixel line style,
// colour 0 and a solid light grey fill style.
void DrawPanel(int x1, int y1, int x2, int y2, int colour);
// The whole screen in the background pattern, blue on black.
void FillBackground();
// One box at a time. When the save buffer cannot be had the box is skipped
// (nothing drawn) and the matching close does nothing.
void OpenMessageBox(int x1, int y1, int x2, int y2, int colour);
void CloseMessageBox(int x1, int y1);
