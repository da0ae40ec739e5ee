// From SDL keyboard events to keystrokes as DOS delivered them: printable
// characters from the text the user's layout gives, extended keys and Alt
// combinations from the physical key, the keypad from its key and Num Lock.
#pragma once

#include <cstdint>

#include "platform/backend.h"

struct KeyModifiers {
  bool shift = false, ctrl = false, alt = false, numLock = false;
};

enum class KeyAction {
  kNone,        // nothing reaches the game
  kKeystroke,   // `key` goes into the keyboard buffer
  kText,        // the character comes with the text event that follows
  kFullscreen,  // Alt-Enter: the port's own key
  kScreenshot,  // F12: the port's own key
};

struct KeyOutcome {
  KeyAction action = KeyAction::kNone;
  PcKeystroke key{0, 0};
};

// A key press (or its repeat). `scancode` is the SDL scancode (the physical
// key), `keycode` the SDL keycode (the key as the layout labels it; used for
// Ctrl-letter only).
KeyOutcome MapKeyDown(int scancode, int keycode, KeyModifiers mods);

// A text event: its first character when that is printable ASCII.
bool MapText(const char* utf8, PcKeystroke* key);
