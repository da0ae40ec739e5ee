// The one table from physical keys to DOS keystrokes, and the rules that
// read it. Printable keys are left to the layout's text; everything else is
// decided here from the physical key.

#include "platform/sdl/keymap.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

// ---- The table ----
namespace {

enum class Kind {
  kText,      // printable: the character from the text event
  kControl,   // a fixed ASCII code (Enter, Esc, Backspace, Tab, Space, ...)
  kExtended,  // 0 then a scan code
  kKeypad,    // digit with Num Lock, cursor key without
};

struct KeyRow {
  SDL_Scancode scancode;
  Kind kind;
  uint8_t ascii;      // kControl: the code; kKeypad: the Num Lock character
  uint8_t ctrlAscii;  // kControl with Ctrl (0: nothing)
  uint8_t scan;       // kExtended: plain; kKeypad: Num Lock off (0: nothing)
  uint8_t shiftScan;  // with Shift: kExtended, or kControl as 0 then this
  uint8_t ctrlScan;   // kExtended with Ctrl (0: nothing)
  uint8_t altScan;    // with Alt (0: nothing)
};

using K = Kind;
// clang-format off
constexpr KeyRow kKeyTable[] = {
  // Letters: the character from the layout; Alt by the physical key.
  {SDL_SCANCODE_Q, K::kText, 0, 0, 0, 0, 0, 16},
  {SDL_SCANCODE_W, K::kText, 0, 0, 0, 0, 0, 17},
  {SDL_SCANCODE_E, K::kText, 0, 0, 0, 0, 0, 18},
  {SDL_SCANCODE_R, K::kText, 0, 0, 0, 0, 0, 19},
  {SDL_SCANCODE_T, K::kText, 0, 0, 0, 0, 0, 20},
  {SDL_SCANCODE_Y, K::kText, 0, 0, 0, 0, 0, 21},
  {SDL_SCANCODE_U, K::kText, 0, 0, 0, 0, 0, 22},
  {SDL_SCANCODE_I, K::kText, 0, 0, 0, 0, 0, 23},
  {SDL_SCANCODE_O, K::kText, 0, 0, 0, 0, 0, 24},
  {SDL_SCANCODE_P, K::kText, 0, 0, 0, 0, 0, 25},
  {SDL_SCANCODE_A, K::kText, 0, 0, 0, 0, 0, 30},
  {SDL_SCANCODE_S, K::kText, 0, 0, 0, 0, 0, 31},
  {SDL_SCANCODE_D, K::kText, 0, 0, 0, 0, 0, 32},
  {SDL_SCANCODE_F, K::kText, 0, 0, 0, 0, 0, 33},
  {SDL_SCANCODE_G, K::kText, 0, 0, 0, 0, 0, 34},
  {SDL_SCANCODE_H, K::kText, 0, 0, 0, 0, 0, 35},
  {SDL_SCANCODE_J, K::kText, 0, 0, 0, 0, 0, 36},
  {SDL_SCANCODE_K, K::kText, 0, 0, 0, 0, 0, 37},
  {SDL_SCANCODE_L, K::kText, 0, 0, 0, 0, 0, 38},
  {SDL_SCANCODE_Z, K::kText, 0, 0, 0, 0, 0, 44},
  {SDL_SCANCODE_X, K::kText, 0, 0, 0, 0, 0, 45},
  {SDL_SCANCODE_C, K::kText, 0, 0, 0, 0, 0, 46},
  {SDL_SCANCODE_V, K::kText, 0, 0, 0, 0, 0, 47},
  {SDL_SCANCODE_B, K::kText, 0, 0, 0, 0, 0, 48},
  {SDL_SCANCODE_N, K::kText, 0, 0, 0, 0, 0, 49},
  {SDL_SCANCODE_M, K::kText, 0, 0, 0, 0, 0, 50},
  // The digit row, minus and equals: Alt gives 120..131.
  {SDL_SCANCODE_1, K::kText, 0, 0, 0, 0, 0, 120},
  {SDL_SCANCODE_2, K::kText, 0, 0, 0, 0, 0, 121},
  {SDL_SCANCODE_3, K::kText, 0, 0, 0, 0, 0, 122},
  {SDL_SCANCODE_4, K::kText, 0, 0, 0, 0, 0, 123},
  {SDL_SCANCODE_5, K::kText, 0, 0, 0, 0, 0, 124},
  {SDL_SCANCODE_6, K::kText, 0, 0, 0, 0, 0, 125},
  {SDL_SCANCODE_7, K::kText, 0, 0, 0, 0, 0, 126},
  {SDL_SCANCODE_8, K::kText, 0, 0, 0, 0, 0, 127},
  {SDL_SCANCODE_9, K::kText, 0, 0, 0, 0, 0, 128},
  {SDL_SCANCODE_0, K::kText, 0, 0, 0, 0, 0, 129},
  {SDL_SCANCODE_MINUS, K::kText, 0, 0, 0, 0, 0, 130},
  {SDL_SCANCODE_EQUALS, K::kText, 0, 0, 0, 0, 0, 131},
  // Keys with a fixed code whatever the layout.
  {SDL_SCANCODE_RETURN, K::kControl, 13, 10, 0, 0, 0, 0},
  {SDL_SCANCODE_KP_ENTER, K::kControl, 13, 10, 0, 0, 0, 0},
  {SDL_SCANCODE_ESCAPE, K::kControl, 27, 27, 0, 0, 0, 0},
  {SDL_SCANCODE_BACKSPACE, K::kControl, 8, 127, 0, 0, 0, 0},
  {SDL_SCANCODE_TAB, K::kControl, 9, 0, 0, 15, 0, 0},  // Shift-Tab: 0, 15
  {SDL_SCANCODE_SPACE, K::kControl, 32, 32, 0, 0, 0, 0},
  {SDL_SCANCODE_KP_PLUS, K::kControl, '+', 0, 0, 0, 0, 0},
  {SDL_SCANCODE_KP_MINUS, K::kControl, '-', 0, 0, 0, 0, 0},
  {SDL_SCANCODE_KP_MULTIPLY, K::kControl, '*', 0, 0, 0, 0, 0},
  {SDL_SCANCODE_KP_DIVIDE, K::kControl, '/', 0, 0, 0, 0, 0},
  // The grey cursor block: plain, Shift, Ctrl.
  {SDL_SCANCODE_UP, K::kExtended, 0, 0, 72, 72, 141, 0},
  {SDL_SCANCODE_DOWN, K::kExtended, 0, 0, 80, 80, 145, 0},
  {SDL_SCANCODE_LEFT, K::kExtended, 0, 0, 75, 75, 115, 0},
  {SDL_SCANCODE_RIGHT, K::kExtended, 0, 0, 77, 77, 116, 0},
  {SDL_SCANCODE_HOME, K::kExtended, 0, 0, 71, 71, 119, 0},
  {SDL_SCANCODE_END, K::kExtended, 0, 0, 79, 79, 117, 0},
  {SDL_SCANCODE_PAGEUP, K::kExtended, 0, 0, 73, 73, 132, 0},
  {SDL_SCANCODE_PAGEDOWN, K::kExtended, 0, 0, 81, 81, 118, 0},
  {SDL_SCANCODE_INSERT, K::kExtended, 0, 0, 82, 82, 146, 0},
  {SDL_SCANCODE_DELETE, K::kExtended, 0, 0, 83, 83, 147, 0},
  // Function keys: plain 59..68, Shift 84..93, Ctrl 94..103, Alt 104..113.
  {SDL_SCANCODE_F1, K::kExtended, 0, 0, 59, 84, 94, 104},
  {SDL_SCANCODE_F2, K::kExtended, 0, 0, 60, 85, 95, 105},
  {SDL_SCANCODE_F3, K::kExtended, 0, 0, 61, 86, 96, 106},
  {SDL_SCANCODE_F4, K::kExtended, 0, 0, 62, 87, 97, 107},
  {SDL_SCANCODE_F5, K::kExtended, 0, 0, 63, 88, 98, 108},
  {SDL_SCANCODE_F6, K::kExtended, 0, 0, 64, 89, 99, 109},
  {SDL_SCANCODE_F7, K::kExtended, 0, 0, 65, 90, 100, 110},
  {SDL_SCANCODE_F8, K::kExtended, 0, 0, 66, 91, 101, 111},
  {SDL_SCANCODE_F9, K::kExtended, 0, 0, 67, 92, 102, 112},
  {SDL_SCANCODE_F10, K::kExtended, 0, 0, 68, 93, 103, 113},
  {SDL_SCANCODE_F11, K::kExtended, 0, 0, 133, 135, 137, 139},
  // The keypad: the digit with Num Lock on, the cursor key with it off.
  {SDL_SCANCODE_KP_7, K::kKeypad, '7', 0, 71, 0, 0, 0},
  {SDL_SCANCODE_KP_8, K::kKeypad, '8', 0, 72, 0, 0, 0},
  {SDL_SCANCODE_KP_9, K::kKeypad, '9', 0, 73, 0, 0, 0},
  {SDL_SCANCODE_KP_4, K::kKeypad, '4', 0, 75, 0, 0, 0},
  {SDL_SCANCODE_KP_5, K::kKeypad, '5', 0, 0, 0, 0, 0},
  {SDL_SCANCODE_KP_6, K::kKeypad, '6', 0, 77, 0, 0, 0},
  {SDL_SCANCODE_KP_1, K::kKeypad, '1', 0, 79, 0, 0, 0},
  {SDL_SCANCODE_KP_2, K::kKeypad, '2', 0, 80, 0, 0, 0},
  {SDL_SCANCODE_KP_3, K::kKeypad, '3', 0, 81, 0, 0, 0},
  {SDL_SCANCODE_KP_0, K::kKeypad, '0', 0, 82, 0, 0, 0},
  {SDL_SCANCODE_KP_PERIOD, K::kKeypad, '.', 0, 83, 0, 0, 0},
};
// clang-format on

// Keys that never reach the game on their own.
bool IsModifier(int scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK ||
         scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

KeyOutcome Stroke(uint8_t ascii, uint8_t scan) {
  return {KeyAction::kKeystroke, {ascii, scan}};
}
KeyOutcome Extended(uint8_t scan) {
  return scan ? Stroke(0, scan) : KeyOutcome{};
}

}  // namespace

// ---- The rules ----
KeyOutcome MapKeyDown(int scancode, int keycode, KeyModifiers mods) {
  if (scancode == SDL_SCANCODE_F12) return {KeyAction::kScreenshot, {}};
  if (mods.alt &&
      (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))
    return {KeyAction::kFullscreen, {}};
  if (IsModifier(scancode)) return {};

  const KeyRow* row = nullptr;
  for (const KeyRow& r : kKeyTable)
    if (r.scancode == scancode) row = &r;
  if (!row) {
    // A key of the layout's own (national keys and the like): its text, if
    // any, unless a modifier makes it a combination DOS had no code for.
    if (mods.alt || mods.ctrl) return {};
    return {KeyAction::kText, {}};
  }

  switch (row->kind) {
    case Kind::kText:
      if (mods.alt) return Extended(row->altScan);
      if (mods.ctrl) {
        // Ctrl-letter by the letter the layout puts on the key.
        if (keycode >= SDLK_a && keycode <= SDLK_z)
          return Stroke(static_cast<uint8_t>(keycode - SDLK_a + 1), 0);
        return {};
      }
      return {KeyAction::kText, {}};
    case Kind::kControl:
      if (mods.alt) return {};
      if (mods.ctrl)
        return row->ctrlAscii ? Stroke(row->ctrlAscii, 0) : KeyOutcome{};
      if (mods.shift && row->shiftScan) return Extended(row->shiftScan);
      return Stroke(row->ascii, 0);
    case Kind::kExtended:
      if (mods.alt) return Extended(row->altScan);
      if (mods.ctrl) return Extended(row->ctrlScan);
      if (mods.shift) return Extended(row->shiftScan);
      return Extended(row->scan);
    case Kind::kKeypad:
      if (mods.alt || mods.ctrl) return {};
      // Shift turns Num Lock round for the keypad, as on the PC.
      if (mods.numLock != mods.shift) return Stroke(row->ascii, 0);
      return Extended(row->scan);
  }
  return {};
}

bool MapText(const char* utf8, PcKeystroke* key) {
  if (!utf8) return false;
  unsigned char c = static_cast<unsigned char>(utf8[0]);
  if (c < 32 || c > 126) return false;
  *key = {c, 0};
  return true;
}
