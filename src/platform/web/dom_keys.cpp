// The page's front end of the key table: KeyboardEvent.code names the
// physical key as an SDL scancode does, KeyboardEvent.key gives the layout's
// character as SDL's text input does. Free of the browser, so the table's
// test runs every case through it natively.

#include "platform/web/dom_keys.h"

#include <cctype>

namespace {

using P = PcPhysicalKey;

struct CodeRow {
  std::string_view code;
  PcPhysicalKey key;
};

constexpr CodeRow kCodes[] = {
    {"KeyA", P::kA},
    {"KeyB", P::kB},
    {"KeyC", P::kC},
    {"KeyD", P::kD},
    {"KeyE", P::kE},
    {"KeyF", P::kF},
    {"KeyG", P::kG},
    {"KeyH", P::kH},
    {"KeyI", P::kI},
    {"KeyJ", P::kJ},
    {"KeyK", P::kK},
    {"KeyL", P::kL},
    {"KeyM", P::kM},
    {"KeyN", P::kN},
    {"KeyO", P::kO},
    {"KeyP", P::kP},
    {"KeyQ", P::kQ},
    {"KeyR", P::kR},
    {"KeyS", P::kS},
    {"KeyT", P::kT},
    {"KeyU", P::kU},
    {"KeyV", P::kV},
    {"KeyW", P::kW},
    {"KeyX", P::kX},
    {"KeyY", P::kY},
    {"KeyZ", P::kZ},
    {"Digit1", P::k1},
    {"Digit2", P::k2},
    {"Digit3", P::k3},
    {"Digit4", P::k4},
    {"Digit5", P::k5},
    {"Digit6", P::k6},
    {"Digit7", P::k7},
    {"Digit8", P::k8},
    {"Digit9", P::k9},
    {"Digit0", P::k0},
    {"Minus", P::kMinus},
    {"Equal", P::kEquals},
    {"Enter", P::kEnter},
    {"NumpadEnter", P::kKeypadEnter},
    {"Escape", P::kEscape},
    {"Backspace", P::kBackspace},
    {"Tab", P::kTab},
    {"Space", P::kSpace},
    {"NumpadAdd", P::kKeypadPlus},
    {"NumpadSubtract", P::kKeypadMinus},
    {"NumpadMultiply", P::kKeypadMultiply},
    {"NumpadDivide", P::kKeypadDivide},
    {"ArrowUp", P::kUp},
    {"ArrowDown", P::kDown},
    {"ArrowLeft", P::kLeft},
    {"ArrowRight", P::kRight},
    {"Home", P::kHome},
    {"End", P::kEnd},
    {"PageUp", P::kPageUp},
    {"PageDown", P::kPageDown},
    {"Insert", P::kInsert},
    {"Delete", P::kDelete},
    {"F1", P::kF1},
    {"F2", P::kF2},
    {"F3", P::kF3},
    {"F4", P::kF4},
    {"F5", P::kF5},
    {"F6", P::kF6},
    {"F7", P::kF7},
    {"F8", P::kF8},
    {"F9", P::kF9},
    {"F10", P::kF10},
    {"F11", P::kF11},
    {"F12", P::kF12},
    {"Numpad0", P::kKeypad0},
    {"Numpad1", P::kKeypad1},
    {"Numpad2", P::kKeypad2},
    {"Numpad3", P::kKeypad3},
    {"Numpad4", P::kKeypad4},
    {"Numpad5", P::kKeypad5},
    {"Numpad6", P::kKeypad6},
    {"Numpad7", P::kKeypad7},
    {"Numpad8", P::kKeypad8},
    {"Numpad9", P::kKeypad9},
    {"NumpadDecimal", P::kKeypadPeriod},
    {"PrintScreen", P::kPrintScreen},
    {"ShiftLeft", P::kModifier},
    {"ShiftRight", P::kModifier},
    {"ControlLeft", P::kModifier},
    {"ControlRight", P::kModifier},
    {"AltLeft", P::kModifier},
    {"AltRight", P::kModifier},
    {"MetaLeft", P::kModifier},
    {"MetaRight", P::kModifier},
    {"OSLeft", P::kModifier},
    {"OSRight", P::kModifier},
    {"CapsLock", P::kModifier},
    {"NumLock", P::kModifier},
    {"ScrollLock", P::kModifier},
};

bool IsKeypadKey(PcPhysicalKey key) {
  return (key >= P::kKeypad0 && key <= P::kKeypad9) || key == P::kKeypadPeriod;
}

}  // namespace

PcPhysicalKey PhysicalKeyFromDomCode(std::string_view code) {
  for (const CodeRow& row : kCodes)
    if (row.code == code) return row.key;
  return P::kUnknown;
}

bool IsDomPauseKey(std::string_view code) { return code == "Pause"; }

DomKeyOutcome MapDomKeyDown(std::string_view code, std::string_view key,
                            KeyModifiers mods) {
  // F12 stays the browser's (its developer tools).
  if (code == "F12") return {{}, true};
  PcPhysicalKey physical = PhysicalKeyFromDomCode(code);
  if (IsKeypadKey(physical)) {
    // The browser already applied Num Lock and Shift to the keypad: `key`
    // is the digit or the cursor key. The table is asked the same question
    // with the Num Lock state that gives that answer, so the result is the
    // browser's even where it cannot report the lock's state.
    bool digit = key.size() == 1;
    mods.numLock = digit != mods.shift;
  }
  char letter =
      key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))
          ? static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])))
          : 0;
  DomKeyOutcome out{PcMapKey(physical, letter, mods), false};
  // Ctrl combinations (without Alt) keep their browser meaning as well:
  // reload, copy, close the tab.
  out.browserDefault = mods.ctrl && !mods.alt;
  return out;
}

bool MapDomText(std::string_view key, PcKeystroke* stroke) {
  // A named key ("Dead", "Unidentified", "Process") is longer than one byte;
  // a character beyond ASCII is too, in UTF-8.
  if (key.size() != 1) return false;
  const char text[2] = {key[0], 0};
  return MapText(text, stroke);
}
