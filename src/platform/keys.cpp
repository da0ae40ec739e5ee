// The one table from physical keys to DOS keystrokes, and the rules that
// read it. Printable keys are left to the layout's text; everything else is
// decided here from the physical key.

#include "platform/keys.h"

// ---- The table ----
namespace {

enum class Kind {
  kText,      // printable: the character from the layout's text
  kControl,   // a fixed ASCII code (Enter, Esc, Backspace, Tab, Space, ...)
  kExtended,  // 0 then a scan code
  kKeypad,    // digit with Num Lock, cursor key without
};

struct KeyRow {
  PcPhysicalKey key;
  Kind kind;
  uint8_t ascii;      // kControl: the code; kKeypad: the Num Lock character
  uint8_t ctrlAscii;  // kControl with Ctrl (0: nothing)
  uint8_t scan;       // kExtended: plain; kKeypad: Num Lock off (0: nothing)
  uint8_t shiftScan;  // with Shift: kExtended, or kControl as 0 then this
  uint8_t ctrlScan;   // kExtended with Ctrl (0: nothing)
  uint8_t altScan;    // with Alt (0: nothing)
};

using K = Kind;
using P = PcPhysicalKey;
// clang-format off
constexpr KeyRow kKeyTable[] = {
  // Letters: the character from the layout; Alt by the physical key.
  {P::kQ, K::kText, 0, 0, 0, 0, 0, 16},
  {P::kW, K::kText, 0, 0, 0, 0, 0, 17},
  {P::kE, K::kText, 0, 0, 0, 0, 0, 18},
  {P::kR, K::kText, 0, 0, 0, 0, 0, 19},
  {P::kT, K::kText, 0, 0, 0, 0, 0, 20},
  {P::kY, K::kText, 0, 0, 0, 0, 0, 21},
  {P::kU, K::kText, 0, 0, 0, 0, 0, 22},
  {P::kI, K::kText, 0, 0, 0, 0, 0, 23},
  {P::kO, K::kText, 0, 0, 0, 0, 0, 24},
  {P::kP, K::kText, 0, 0, 0, 0, 0, 25},
  {P::kA, K::kText, 0, 0, 0, 0, 0, 30},
  {P::kS, K::kText, 0, 0, 0, 0, 0, 31},
  {P::kD, K::kText, 0, 0, 0, 0, 0, 32},
  {P::kF, K::kText, 0, 0, 0, 0, 0, 33},
  {P::kG, K::kText, 0, 0, 0, 0, 0, 34},
  {P::kH, K::kText, 0, 0, 0, 0, 0, 35},
  {P::kJ, K::kText, 0, 0, 0, 0, 0, 36},
  {P::kK, K::kText, 0, 0, 0, 0, 0, 37},
  {P::kL, K::kText, 0, 0, 0, 0, 0, 38},
  {P::kZ, K::kText, 0, 0, 0, 0, 0, 44},
  {P::kX, K::kText, 0, 0, 0, 0, 0, 45},
  {P::kC, K::kText, 0, 0, 0, 0, 0, 46},
  {P::kV, K::kText, 0, 0, 0, 0, 0, 47},
  {P::kB, K::kText, 0, 0, 0, 0, 0, 48},
  {P::kN, K::kText, 0, 0, 0, 0, 0, 49},
  {P::kM, K::kText, 0, 0, 0, 0, 0, 50},
  // The digit row, minus and equals: Alt gives 120..131.
  {P::k1, K::kText, 0, 0, 0, 0, 0, 120},
  {P::k2, K::kText, 0, 0, 0, 0, 0, 121},
  {P::k3, K::kText, 0, 0, 0, 0, 0, 122},
  {P::k4, K::kText, 0, 0, 0, 0, 0, 123},
  {P::k5, K::kText, 0, 0, 0, 0, 0, 124},
  {P::k6, K::kText, 0, 0, 0, 0, 0, 125},
  {P::k7, K::kText, 0, 0, 0, 0, 0, 126},
  {P::k8, K::kText, 0, 0, 0, 0, 0, 127},
  {P::k9, K::kText, 0, 0, 0, 0, 0, 128},
  {P::k0, K::kText, 0, 0, 0, 0, 0, 129},
  {P::kMinus, K::kText, 0, 0, 0, 0, 0, 130},
  {P::kEquals, K::kText, 0, 0, 0, 0, 0, 131},
  // Keys with a fixed code whatever the layout.
  {P::kEnter, K::kControl, 13, 10, 0, 0, 0, 0},
  {P::kKeypadEnter, K::kControl, 13, 10, 0, 0, 0, 0},
  {P::kEscape, K::kControl, 27, 27, 0, 0, 0, 0},
  {P::kBackspace, K::kControl, 8, 127, 0, 0, 0, 0},
  {P::kTab, K::kControl, 9, 0, 0, 15, 0, 0},  // Shift-Tab: 0, 15
  {P::kSpace, K::kControl, 32, 32, 0, 0, 0, 0},
  {P::kKeypadPlus, K::kControl, '+', 0, 0, 0, 0, 0},
  {P::kKeypadMinus, K::kControl, '-', 0, 0, 0, 0, 0},
  {P::kKeypadMultiply, K::kControl, '*', 0, 0, 0, 0, 0},
  {P::kKeypadDivide, K::kControl, '/', 0, 0, 0, 0, 0},
  // The grey cursor block: plain, Shift, Ctrl.
  {P::kUp, K::kExtended, 0, 0, 72, 72, 141, 0},
  {P::kDown, K::kExtended, 0, 0, 80, 80, 145, 0},
  {P::kLeft, K::kExtended, 0, 0, 75, 75, 115, 0},
  {P::kRight, K::kExtended, 0, 0, 77, 77, 116, 0},
  {P::kHome, K::kExtended, 0, 0, 71, 71, 119, 0},
  {P::kEnd, K::kExtended, 0, 0, 79, 79, 117, 0},
  {P::kPageUp, K::kExtended, 0, 0, 73, 73, 132, 0},
  {P::kPageDown, K::kExtended, 0, 0, 81, 81, 118, 0},
  {P::kInsert, K::kExtended, 0, 0, 82, 82, 146, 0},
  {P::kDelete, K::kExtended, 0, 0, 83, 83, 147, 0},
  // Function keys: plain 59..68, Shift 84..93, Ctrl 94..103, Alt 104..113.
  {P::kF1, K::kExtended, 0, 0, 59, 84, 94, 104},
  {P::kF2, K::kExtended, 0, 0, 60, 85, 95, 105},
  {P::kF3, K::kExtended, 0, 0, 61, 86, 96, 106},
  {P::kF4, K::kExtended, 0, 0, 62, 87, 97, 107},
  {P::kF5, K::kExtended, 0, 0, 63, 88, 98, 108},
  {P::kF6, K::kExtended, 0, 0, 64, 89, 99, 109},
  {P::kF7, K::kExtended, 0, 0, 65, 90, 100, 110},
  {P::kF8, K::kExtended, 0, 0, 66, 91, 101, 111},
  {P::kF9, K::kExtended, 0, 0, 67, 92, 102, 112},
  {P::kF10, K::kExtended, 0, 0, 68, 93, 103, 113},
  {P::kF11, K::kExtended, 0, 0, 133, 135, 137, 139},
  // The keypad: the digit with Num Lock on, the cursor key with it off.
  {P::kKeypad7, K::kKeypad, '7', 0, 71, 0, 0, 0},
  {P::kKeypad8, K::kKeypad, '8', 0, 72, 0, 0, 0},
  {P::kKeypad9, K::kKeypad, '9', 0, 73, 0, 0, 0},
  {P::kKeypad4, K::kKeypad, '4', 0, 75, 0, 0, 0},
  {P::kKeypad5, K::kKeypad, '5', 0, 0, 0, 0, 0},
  {P::kKeypad6, K::kKeypad, '6', 0, 77, 0, 0, 0},
  {P::kKeypad1, K::kKeypad, '1', 0, 79, 0, 0, 0},
  {P::kKeypad2, K::kKeypad, '2', 0, 80, 0, 0, 0},
  {P::kKeypad3, K::kKeypad, '3', 0, 81, 0, 0, 0},
  {P::kKeypad0, K::kKeypad, '0', 0, 82, 0, 0, 0},
  {P::kKeypadPeriod, K::kKeypad, '.', 0, 83, 0, 0, 0},
};
// clang-format on

KeyOutcome Stroke(uint8_t ascii, uint8_t scan) {
  return {KeyAction::kKeystroke, {ascii, scan}};
}
KeyOutcome Extended(uint8_t scan) {
  return scan ? Stroke(0, scan) : KeyOutcome{};
}

}  // namespace

// ---- The rules ----
KeyOutcome PcMapKey(PcPhysicalKey key, char layoutLetter, KeyModifiers mods) {
  if (key == P::kF12 || key == P::kPrintScreen)
    return {KeyAction::kScreenshot, {}};
  if (mods.alt && (key == P::kEnter || key == P::kKeypadEnter))
    return {KeyAction::kFullscreen, {}};
  if (key == P::kModifier) return {};

  const KeyRow* row = nullptr;
  for (const KeyRow& r : kKeyTable)
    if (r.key == key) row = &r;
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
        if (layoutLetter >= 'a' && layoutLetter <= 'z')
          return Stroke(static_cast<uint8_t>(layoutLetter - 'a' + 1), 0);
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
