// Drawing helpers every screen uses: the fast pixel probe, shadowed text,
// raised panels, the patterned background and message boxes.
#pragma once

#include <string_view>

// Colour number of the pixel at (x, y), read straight from video memory;
// the same as GetPixel on the screen. Off the screen it returns 0.
int ProbePixel(int x, int y);

void DrawShadowText(int x, int y, int shadow, int colour, int font, int size,
                    std::string_view text);
void DrawPanel(int x1, int y1, int x2, int y2, int colour);
void FillBackground();
// One box at a time. When the save buffer cannot be had the box is skipped
// (nothing drawn) and the matching close does nothing.
void OpenMessageBox(int x1, int y1, int x2, int y2, int colour);
void CloseMessageBox(int x1, int y1);
