// The one table from physical keys to DOS keystrokes, and the rules that
// read it. Printable keys are left to the layout's text; everything else is
// decided here from the physical key.

#include "platform/keys.h"

#include "platform/keycodes.h"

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
  {P::kQ, K::kText, 0, 0, 0, 0, 0, kAltQ},
  {P::kW, K::kText, 0, 0, 0, 0, 0, kAltW},
  {P::kE, K::kText, 0, 0, 0, 0, 0, kAltE},
  {P::kR, K::kText, 0, 0, 0, 0, 0, kAltR},
  {P::kT, K::kText, 0, 0, 0, 0, 0, kAltT},
  {P::kY, K::kText, 0, 0, 0, 0, 0, kAltY},
  {P::kU, K::kText, 0, 0, 0, 0, 0, kAltU},
  {P::kI, K::kText, 0, 0, 0, 0, 0, kAltI},
  {P::kO, K::kText, 0, 0, 0, 0, 0, kAltO},
  {P::kP, K::kText, 0, 0, 0, 0, 0, kAltP},
  {P::kA, K::kText, 0, 0, 0, 0, 0, kAltA},
  {P::kS, K::kText, 0, 0, 0, 0, 0, kAltS},
  {P::kD, K::kText, 0, 0, 0, 0, 0, kAltD},
  {P::kF, K::kText, 0, 0, 0, 0, 0, kAltF},
  {P::kG, K::kText, 0, 0, 0, 0, 0, kAltG},
  {P::kH, K::kText, 0, 0, 0, 0, 0, kAltH},
  {P::kJ, K::kText, 0, 0, 0, 0, 0, kAltJ},
  {P::kK, K::kText, 0, 0, 0, 0, 0, kAltK},
  {P::kL, K::kText, 0, 0, 0, 0, 0, kAltL},
  {P::kZ, K::kText, 0, 0, 0, 0, 0, kAltZ},
  {P::kX, K::kText, 0, 0, 0, 0, 0, kAltX},
  {P::kC, K::kText, 0, 0, 0, 0, 0, kAltC},
  {P::kV, K::kText, 0, 0, 0, 0, 0, kAltV},
  {P::kB, K::kText, 0, 0, 0, 0, 0, kAltB},
  {P::kN, K::kText, 0, 0, 0, 0, 0, kAltN},
  {P::kM, K::kText, 0, 0, 0, 0, 0, kAltM},
  // The digit row, minus and equals: Alt gives 120..131.
  {P::k1, K::kText, 0, 0, 0, 0, 0, kAlt1},
  {P::k2, K::kText, 0, 0, 0, 0, 0, kAlt2},
  {P::k3, K::kText, 0, 0, 0, 0, 0, kAlt3},
  {P::k4, K::kText, 0, 0, 0, 0, 0, kAlt4},
  {P::k5, K::kText, 0, 0, 0, 0, 0, kAlt5},
  {P::k6, K::kText, 0, 0, 0, 0, 0, kAlt6},
  {P::k7, K::kText, 0, 0, 0, 0, 0, kAlt7},
  {P::k8, K::kText, 0, 0, 0, 0, 0, kAlt8},
  {P::k9, K::kText, 0, 0, 0, 0, 0, kAlt9},
  {P::k0, K::kText, 0, 0, 0, 0, 0, kAlt0},
  {P::kMinus, K::kText, 0, 0, 0, 0, 0, kAltMinus},
  {P::kEquals, K::kText, 0, 0, 0, 0, 0, kAltEquals},
  // Keys with a fixed code whatever the layout.
  {P::kEnter, K::kControl, kKeyEnter, kKeyCtrlEnter, 0, 0, 0, 0},
  {P::kKeypadEnter, K::kControl, kKeyEnter, kKeyCtrlEnter, 0, 0, 0, 0},
  {P::kEscape, K::kControl, kKeyEsc, kKeyEsc, 0, 0, 0, 0},
  {P::kBackspace, K::kControl, kKeyBackspace, kKeyCtrlBackspace, 0, 0, 0, 0},
  {P::kTab, K::kControl, kKeyTab, 0, 0, kScanTab, 0, 0},  // Shift-Tab: 0, 15
  {P::kSpace, K::kControl, kKeySpace, kKeySpace, 0, 0, 0, 0},
  {P::kKeypadPlus, K::kControl, '+', 0, 0, 0, 0, 0},
  {P::kKeypadMinus, K::kControl, '-', 0, 0, 0, 0, 0},
  {P::kKeypadMultiply, K::kControl, '*', 0, 0, 0, 0, 0},
  {P::kKeypadDivide, K::kControl, '/', 0, 0, 0, 0, 0},
  // The grey cursor block: plain, Shift, Ctrl.
  {P::kUp, K::kExtended, 0, 0, kScanUp, kScanUp, kCtrlUp, 0},
  {P::kDown, K::kExtended, 0, 0, kScanDown, kScanDown, kCtrlDown, 0},
  {P::kLeft, K::kExtended, 0, 0, kScanLeft, kScanLeft, kCtrlLeft, 0},
  {P::kRight, K::kExtended, 0, 0, kScanRight, kScanRight, kCtrlRight, 0},
  {P::kHome, K::kExtended, 0, 0, kScanHome, kScanHome, kCtrlHome, 0},
  {P::kEnd, K::kExtended, 0, 0, kScanEnd, kScanEnd, kCtrlEnd, 0},
  {P::kPageUp, K::kExtended, 0, 0, kScanPgUp, kScanPgUp, kCtrlPgUp, 0},
  {P::kPageDown, K::kExtended, 0, 0, kScanPgDn, kScanPgDn, kCtrlPgDn, 0},
  {P::kInsert, K::kExtended, 0, 0, kScanIns, kScanIns, kCtrlIns, 0},
  {P::kDelete, K::kExtended, 0, 0, kScanDel, kScanDel, kCtrlDel, 0},
  // Function keys: plain 59..68, Shift 84..93, Ctrl 94..103, Alt 104..113.
  {P::kF1, K::kExtended, 0, 0, kScanF1, kShiftF1, kCtrlF1, kAltF1},
  {P::kF2, K::kExtended, 0, 0, kScanF2, kShiftF2, kCtrlF2, kAltF2},
  {P::kF3, K::kExtended, 0, 0, kScanF3, kShiftF3, kCtrlF3, kAltF3},
  {P::kF4, K::kExtended, 0, 0, kScanF4, kShiftF4, kCtrlF4, kAltF4},
  {P::kF5, K::kExtended, 0, 0, kScanF5, kShiftF5, kCtrlF5, kAltF5},
  {P::kF6, K::kExtended, 0, 0, kScanF6, kShiftF6, kCtrlF6, kAltF6},
  {P::kF7, K::kExtended, 0, 0, kScanF7, kShiftF7, kCtrlF7, kAltF7},
  {P::kF8, K::kExtended, 0, 0, kScanF8, kShiftF8, kCtrlF8, kAltF8},
  {P::kF9, K::kExtended, 0, 0, kScanF9, kShiftF9, kCtrlF9, kAltF9},
  {P::kF10, K::kExtended, 0, 0, kScanF10, kShiftF10, kCtrlF10, kAltF10},
  {P::kF11, K::kExtended, 0, 0, kScanF11, kShiftF11, kCtrlF11, kAltF11},
  // The keypad: the digit with Num Lock on, the cursor key with it off.
  {P::kKeypad7, K::kKeypad, '7', 0, kScanHome, 0, 0, 0},
  {P::kKeypad8, K::kKeypad, '8', 0, kScanUp, 0, 0, 0},
  {P::kKeypad9, K::kKeypad, '9', 0, kScanPgUp, 0, 0, 0},
  {P::kKeypad4, K::kKeypad, '4', 0, kScanLeft, 0, 0, 0},
  {P::kKeypad5, K::kKeypad, '5', 0, 0, 0, 0, 0},
  {P::kKeypad6, K::kKeypad, '6', 0, kScanRight, 0, 0, 0},
  {P::kKeypad1, K::kKeypad, '1', 0, kScanEnd, 0, 0, 0},
  {P::kKeypad2, K::kKeypad, '2', 0, kScanDown, 0, 0, 0},
  {P::kKeypad3, K::kKeypad, '3', 0, kScanPgDn, 0, 0, 0},
  {P::kKeypad0, K::kKeypad, '0', 0, kScanIns, 0, 0, 0},
  {P::kKeypadPeriod, K::kKeypad, '.', 0, kScanDel, 0, 0, 0},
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
