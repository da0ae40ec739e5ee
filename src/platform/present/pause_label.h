// The word "paused" over the dimmed picture while the machine is paused: a
// game that opens without the keyboard focus, or is paused in full screen,
// says so on the picture itself (full screen has no title bar). The
// presenter draws it into what it sends to the window, never into video
// memory, so nothing of the game's picture or state changes.
#pragma once

#include <cstdint>

#include "platform/present/frame.h"

// The label laid out for a picture of w x h pixels: a dark panel in its
// middle and the letters' blocks on it, in the picture's coordinates. Its
// size follows the picture's (the letters' x-height an eighteenth of its
// height).
struct PauseLabel {
  FrameRect panel;
  FrameRects strokes;  // the letters, white
};
PauseLabel LayOutPauseLabel(int w, int h);

// Draws `label` into 32-bit pixels (0xAARRGGBB, opaque) at `origin`,
// `pitch` pixels a row: the panel, then the letters.
void DrawPauseLabel(const PauseLabel& label, uint32_t* origin, int pitch);

inline constexpr uint32_t kPauseLabelPanel = 0xFF000000u;
inline constexpr uint32_t kPauseLabelInk = 0xFFFFFFFFu;
