// What each physical key of a PC keyboard gives a DOS program with the
// modifiers and lock states held: one table for every backend. The window
// names keys by SDL scancode, the page by KeyboardEvent.code; both turn
// them into a PcPhysicalKey and ask here.
#pragma once

#include <cstdint>

#include "platform/backend.h"

// The keys of a PC keyboard, by position (as scancodes and DOM codes name
// them), not by what the layout prints on them.
enum class PcPhysicalKey : uint8_t {
  kUnknown,  // a key of the layout's own (national keys and the like)
  // clang-format off
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals,
  kEnter, kKeypadEnter, kEscape, kBackspace, kTab, kSpace,
  kKeypadPlus, kKeypadMinus, kKeypadMultiply, kKeypadDivide,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert,
  kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6,
  kKeypad7, kKeypad8, kKeypad9, kKeypadPeriod,
  kPrintScreen,
  kModifier,  // Shift, Ctrl, Alt, the logo keys and the locks
  // clang-format on
};

struct KeyModifiers {
  bool shift = false, ctrl = false, alt = false, numLock = false;
};

enum class KeyAction {
  kNone,        // nothing reaches the game
  kKeystroke,   // `key` goes into the keyboard buffer
  kText,        // the character comes from the layout (text the key types)
  kFullscreen,  // Alt-Enter: the port's own key
  kScreenshot,  // F12 and Print Screen: the port's own keys
};

struct KeyOutcome {
  KeyAction action = KeyAction::kNone;
  PcKeystroke key{0, 0};
};

// A key press (or its repeat). `layoutLetter` is the letter 'a'..'z' the
// layout puts on the key, or 0 (used for Ctrl-letter only).
KeyOutcome PcMapKey(PcPhysicalKey key, char layoutLetter, KeyModifiers mods);

// The layout's text for a key: its first character when that is printable
// ASCII.
bool MapText(const char* utf8, PcKeystroke* key);
