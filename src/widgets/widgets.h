// The shared widgets every screen is built from: shadowed text, raised
// panels, the patterned background, the smiley frame, message boxes, the
// menu arrow with its moves, and the flickering "press any key" wait.
//
// Drawing is done with the graphics layer only; the menu moves and the wait
// read and write the game-state record through the core.
#pragma once

#include <string_view>

#include "core/state.h"

// ---- Text, panels and background (draw.cpp) ----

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

// The frame of smiley faces round the screen (level end, game over, the
// speed calibration), OR-drawn over what is there.
void DrawSmileyFrame();

// ---- Message boxes (draw.cpp) ----

// One box at a time. When the save buffer cannot be had the box is skipped
// (nothing drawn) and the matching close does nothing.
void OpenMessageBox(int x1, int y1, int x2, int y2, int colour);
void CloseMessageBox(int x1, int y1);
// The box's save buffer, for the state dump: whether one is held, and the
// size of the last one asked for, bytes. MessageBoxSaveUnder is the report
// the program hands SetSaveUnderReport.
bool MessageBoxHeld();
unsigned MessageBoxSaveSize();
SaveUnderNote MessageBoxSaveUnder();
// Gives a held buffer back without drawing and forgets its size: the state
// of a program that has just been loaded (tests start from it).
void ResetMessageBox();

// ---- Menu arrow (menu.cpp) ----

// The arrow with its tip at (x, y), filled; direction 1 points left (body
// to the right of the tip), anything else points right.
void DrawArrow(int x, int y, int colour, int direction);
// The arrow of the menu on the screen (tip at ArrowX, MenuItemY[MenuChoice])
// one item up or down, wrapping around, with a click.
void MenuUp();
void MenuDown();

// ---- Waiting for a key (menu.cpp) ----

// Until a key is waiting (it stays in the buffer): wait `pause`, give
// palette entry `flickerEntry` a random colour 0..15, then, when `blinkEntry`
// is 0 or more, black it out, wait `pause` again and show it in
// `blinkColour`; without a blink entry the second wait follows directly.
void FlickerUntilKey(int pause, int flickerEntry, int blinkEntry,
                     int blinkColour);
