// From SDL keyboard events to keystrokes as DOS delivered them: the SDL
// scancode names the physical key of the shared key table (keys.h);
// printable characters come from the text the user's layout gives.
#pragma once

#include "platform/keys.h"

PcPhysicalKey PhysicalKeyFromScancode(int scancode);

// A key press (or its repeat). `scancode` is the SDL scancode (the physical
// key), `keycode` the SDL keycode (the key as the layout labels it; used for
// Ctrl-letter only).
KeyOutcome MapKeyDown(int scancode, int keycode, KeyModifiers mods);
