// Every key code the PC keyboard hands the game, named once: the character
// codes of the keys with a fixed one, and the scan codes that follow the 0
// of an extended key. The platform's key tables, the game's key dispatch
// and the tests all say these names, never the numbers.
//
// The game compares codes as numbers, plain or extended alike, so a name
// says which key sends a code, not what the game makes of it: 'H' (72)
// steers like kScanUp, and kAltM (50) like the digit '2'.
#pragma once

#include <cstdint>

// ---- Character codes of keys with a fixed code ----
inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyTab = 9;
inline constexpr uint8_t kKeyCtrlEnter = 10;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kKeySpace = 32;
inline constexpr uint8_t kKeyCtrlBackspace = 127;
// The byte that announces an extended key: its scan code comes next.
inline constexpr uint8_t kKeyExtended = 0;

// ---- Scan codes of the main keys (the second byte of a plain key) ----
inline constexpr uint8_t kScanEsc = 1;
inline constexpr uint8_t kScanBackspace = 14;
inline constexpr uint8_t kScanTab = 15;  // also Shift-Tab's extended code
inline constexpr uint8_t kScanEnter = 28;
inline constexpr uint8_t kScanSpace = 57;

// ---- Extended: the cursor block (keypad digits with Num Lock off) ----
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanIns = 82;
inline constexpr uint8_t kScanDel = 83;
// With Ctrl.
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlPgDn = 118;
inline constexpr uint8_t kCtrlHome = 119;
inline constexpr uint8_t kCtrlPgUp = 132;
inline constexpr uint8_t kCtrlUp = 141;
inline constexpr uint8_t kCtrlDown = 145;
inline constexpr uint8_t kCtrlIns = 146;
inline constexpr uint8_t kCtrlDel = 147;

// ---- Extended: function keys, plain and with Shift, Ctrl and Alt ----
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanF2 = 60;
inline constexpr uint8_t kScanF3 = 61;
inline constexpr uint8_t kScanF4 = 62;
inline constexpr uint8_t kScanF5 = 63;
inline constexpr uint8_t kScanF6 = 64;
inline constexpr uint8_t kScanF7 = 65;
inline constexpr uint8_t kScanF8 = 66;
inline constexpr uint8_t kScanF9 = 67;
inline constexpr uint8_t kScanF10 = 68;
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kShiftF1 = 84;
inline constexpr uint8_t kShiftF2 = 85;
inline constexpr uint8_t kShiftF3 = 86;
inline constexpr uint8_t kShiftF4 = 87;
inline constexpr uint8_t kShiftF5 = 88;
inline constexpr uint8_t kShiftF6 = 89;
inline constexpr uint8_t kShiftF7 = 90;
inline constexpr uint8_t kShiftF8 = 91;
inline constexpr uint8_t kShiftF9 = 92;
inline constexpr uint8_t kShiftF10 = 93;
inline constexpr uint8_t kShiftF11 = 135;
inline constexpr uint8_t kCtrlF1 = 94;
inline constexpr uint8_t kCtrlF2 = 95;
inline constexpr uint8_t kCtrlF3 = 96;
inline constexpr uint8_t kCtrlF4 = 97;
inline constexpr uint8_t kCtrlF5 = 98;
inline constexpr uint8_t kCtrlF6 = 99;
inline constexpr uint8_t kCtrlF7 = 100;
inline constexpr uint8_t kCtrlF8 = 101;
inline constexpr uint8_t kCtrlF9 = 102;
inline constexpr uint8_t kCtrlF10 = 103;
inline constexpr uint8_t kCtrlF11 = 137;
inline constexpr uint8_t kAltF1 = 104;
inline constexpr uint8_t kAltF2 = 105;
inline constexpr uint8_t kAltF3 = 106;
inline constexpr uint8_t kAltF4 = 107;
inline constexpr uint8_t kAltF5 = 108;
inline constexpr uint8_t kAltF6 = 109;
inline constexpr uint8_t kAltF7 = 110;
inline constexpr uint8_t kAltF8 = 111;
inline constexpr uint8_t kAltF9 = 112;
inline constexpr uint8_t kAltF10 = 113;
inline constexpr uint8_t kAltF11 = 139;

// ---- Extended: Alt with a letter (by the key's place, not its label) ----
inline constexpr uint8_t kAltQ = 16;
inline constexpr uint8_t kAltW = 17;
inline constexpr uint8_t kAltE = 18;
inline constexpr uint8_t kAltR = 19;
inline constexpr uint8_t kAltT = 20;
inline constexpr uint8_t kAltY = 21;
inline constexpr uint8_t kAltU = 22;
inline constexpr uint8_t kAltI = 23;
inline constexpr uint8_t kAltO = 24;
inline constexpr uint8_t kAltP = 25;
inline constexpr uint8_t kAltA = 30;
inline constexpr uint8_t kAltS = 31;
inline constexpr uint8_t kAltD = 32;
inline constexpr uint8_t kAltF = 33;
inline constexpr uint8_t kAltG = 34;
inline constexpr uint8_t kAltH = 35;
inline constexpr uint8_t kAltJ = 36;
inline constexpr uint8_t kAltK = 37;
inline constexpr uint8_t kAltL = 38;
inline constexpr uint8_t kAltZ = 44;
inline constexpr uint8_t kAltX = 45;
inline constexpr uint8_t kAltC = 46;
inline constexpr uint8_t kAltV = 47;
inline constexpr uint8_t kAltB = 48;
inline constexpr uint8_t kAltN = 49;
inline constexpr uint8_t kAltM = 50;

// ---- Extended: Alt with the digit row, minus and equals ----
inline constexpr uint8_t kAlt1 = 120;  // Alt-1..Alt-9: 120..128
inline constexpr uint8_t kAlt2 = 121;
inline constexpr uint8_t kAlt3 = 122;
inline constexpr uint8_t kAlt4 = 123;
inline constexpr uint8_t kAlt5 = 124;
inline constexpr uint8_t kAlt6 = 125;
inline constexpr uint8_t kAlt7 = 126;
inline constexpr uint8_t kAlt8 = 127;
inline constexpr uint8_t kAlt9 = 128;
inline constexpr uint8_t kAlt0 = 129;
inline constexpr uint8_t kAltMinus = 130;
inline constexpr uint8_t kAltEquals = 131;
