// The key table, checked as a table through both of its front ends: each
// physical key with its modifiers, as the window's SDL events and the page's
// DOM events name it, against the keystroke a DOS program would have read.
#include "platform/sdl/keymap.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/keycodes.h"
#include "platform/web/dom_keys.h"

namespace {

// All four flags are false, so this also means Num Lock off: the keypad rows that use it expect
// cursor keys, not digits.
constexpr KeyModifiers kPlain{};
// The flags are positional, in the order Shift, Ctrl, Alt, Num Lock. If the fields of KeyModifiers
// were reordered, these constants would still compile but mean other keys.
constexpr KeyModifiers kShift{true, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false};
constexpr KeyModifiers kAlt{false, false, true, false};
constexpr KeyModifiers kNum{false, false, false, true};
// Shift inverts Num Lock on the keypad, so KP8 with both expects Up, just as it does with neither.
constexpr KeyModifiers kShiftNum{true, false, false, true};

// One key press as both front ends see it. Each row feeds both table tests, so its SDL pair and
// its DOM pair must describe the same physical key, layout and modifiers.
struct Case {
  const char* intent;
  // The scancode is the key's position and the keycode is what the layout puts there. Rows where
  // they differ show which one decides: position Q with keycode a gives Alt-Q under Alt, but code
  // 1, Ctrl-A, under Ctrl.
  int scancode, keycode;  // the window: SDL scancode and keycode
  const char* code;       // the page: KeyboardEvent.code and .key
  // For text rows the first byte is also the character the page must type. For keypad digits it
  // carries the lock state: Numpad8 comes with "8" or with "ArrowUp".
  const char* key;
  KeyModifiers mods;
  // For an action other than kKeystroke the two numbers after it are not compared, and the rows
  // just put zeros there.
  KeyAction action;
  // Keystroke rows set one of the two and leave the other 0. Both are compared, so plain Enter
  // must give 13 with scan 0, and Up must give ascii 0 with its scan code.
  int ascii, scan;  // the keystroke, when the action is kKeystroke
};

// Short names that keep the table rows compact; the screenshot and fullscreen actions are spelled
// out where they occur.
constexpr KeyAction kStroke = KeyAction::kKeystroke;
constexpr KeyAction kText = KeyAction::kText;
constexpr KeyAction kNone = KeyAction::kNone;

// clang-format off
const Case kCases[] = {
  // Printable keys type the layout's character.
  {"letter", SDL_SCANCODE_A, SDLK_a, "KeyA", "a", kPlain, kText, 0, 0},
  {"shifted letter", SDL_SCANCODE_A, SDLK_a, "KeyA", "A", kShift, kText, 0, 0},
  {"digit row", SDL_SCANCODE_7, SDLK_7, "Digit7", "7", kPlain, kText, 0, 0},
  {"national key", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, "IntlBackslash",
   "<", kPlain, kText, 0, 0},
  // Fixed codes.
  {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, "Enter", "Enter", kPlain,
   kStroke, kKeyEnter, 0},
  {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "NumpadEnter",
   "Enter", kPlain, kStroke, kKeyEnter, 0},
  {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "Escape", "Escape", kPlain,
   kStroke, kKeyEsc, 0},
  {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "Backspace",
   "Backspace", kPlain, kStroke, kKeyBackspace, 0},
  {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, "Tab", "Tab", kPlain, kStroke, kKeyTab, 0},
  {"Shift-Tab is extended 15", SDL_SCANCODE_TAB, SDLK_TAB, "Tab", "Tab",
   kShift, kStroke, 0, kScanTab},
  {"Space, never also as text", SDL_SCANCODE_SPACE, SDLK_SPACE, "Space", " ",
   kPlain, kStroke, kKeySpace, 0},
  {"Ctrl-A", SDL_SCANCODE_A, SDLK_a, "KeyA", "a", kCtrl, kStroke, 1, 0},
  {"Ctrl-Z", SDL_SCANCODE_Z, SDLK_z, "KeyZ", "z", kCtrl, kStroke, 26, 0},
  {"Ctrl-letter follows the layout (AZERTY A on the Q key)", SDL_SCANCODE_Q,
   SDLK_a, "KeyQ", "a", kCtrl, kStroke, 1, 0},
  {"Ctrl-digit has no code", SDL_SCANCODE_1, SDLK_1, "Digit1", "1", kCtrl,
   kNone, 0, 0},
  // Extended keys.
  {"Up", SDL_SCANCODE_UP, SDLK_UP, "ArrowUp", "ArrowUp", kPlain, kStroke, 0,
   kScanUp},
  {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, "ArrowDown", "ArrowDown", kPlain,
   kStroke, 0, kScanDown},
  {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, "ArrowLeft", "ArrowLeft", kPlain,
   kStroke, 0, kScanLeft},
  {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, "ArrowRight", "ArrowRight",
   kPlain, kStroke, 0, kScanRight},
  {"Home", SDL_SCANCODE_HOME, SDLK_HOME, "Home", "Home", kPlain, kStroke, 0,
   kScanHome},
  {"End", SDL_SCANCODE_END, SDLK_END, "End", "End", kPlain, kStroke, 0, kScanEnd},
  {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, "PageUp", "PageUp", kPlain,
   kStroke, 0, kScanPgUp},
  {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, "PageDown", "PageDown",
   kPlain, kStroke, 0, kScanPgDn},
  {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, "Insert", "Insert", kPlain,
   kStroke, 0, kScanIns},
  {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, "Delete", "Delete", kPlain,
   kStroke, 0, kScanDel},
  {"Shift-Up is Up", SDL_SCANCODE_UP, SDLK_UP, "ArrowUp", "ArrowUp", kShift,
   kStroke, 0, kScanUp},
  {"F1", SDL_SCANCODE_F1, SDLK_F1, "F1", "F1", kPlain, kStroke, 0, kScanF1},
  {"F10", SDL_SCANCODE_F10, SDLK_F10, "F10", "F10", kPlain, kStroke, 0, kScanF10},
  {"Shift-F1", SDL_SCANCODE_F1, SDLK_F1, "F1", "F1", kShift, kStroke, 0, kShiftF1},
  {"Alt-F10", SDL_SCANCODE_F10, SDLK_F10, "F10", "F10", kAlt, kStroke, 0,
   kAltF10},
  // Alt combinations by the physical key, whatever the layout says.
  {"Alt-Q", SDL_SCANCODE_Q, SDLK_a, "KeyQ", "a", kAlt, kStroke, 0, kAltQ},
  {"Alt-P", SDL_SCANCODE_P, SDLK_p, "KeyP", "p", kAlt, kStroke, 0, kAltP},
  {"Alt-A", SDL_SCANCODE_A, SDLK_q, "KeyA", "q", kAlt, kStroke, 0, kAltA},
  {"Alt-S", SDL_SCANCODE_S, SDLK_s, "KeyS", "s", kAlt, kStroke, 0, kAltS},
  {"Alt-D", SDL_SCANCODE_D, SDLK_d, "KeyD", "d", kAlt, kStroke, 0, kAltD},
  {"Alt-F", SDL_SCANCODE_F, SDLK_f, "KeyF", "f", kAlt, kStroke, 0, kAltF},
  {"Alt-L", SDL_SCANCODE_L, SDLK_l, "KeyL", "l", kAlt, kStroke, 0, kAltL},
  {"Alt-Z", SDL_SCANCODE_Z, SDLK_w, "KeyZ", "w", kAlt, kStroke, 0, kAltZ},
  {"Alt-M", SDL_SCANCODE_M, SDLK_COMMA, "KeyM", ",", kAlt, kStroke, 0, kAltM},
  {"Alt-1", SDL_SCANCODE_1, SDLK_1, "Digit1", "1", kAlt, kStroke, 0, kAlt1},
  {"Alt-9", SDL_SCANCODE_9, SDLK_9, "Digit9", "9", kAlt, kStroke, 0, kAlt9},
  {"Alt-0", SDL_SCANCODE_0, SDLK_0, "Digit0", "0", kAlt, kStroke, 0, kAlt0},
  {"Alt-minus", SDL_SCANCODE_MINUS, SDLK_MINUS, "Minus", "-", kAlt, kStroke, 0,
   kAltMinus},
  {"Alt-equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, "Equal", "=", kAlt,
   kStroke, 0, kAltEquals},
  {"Alt with a key DOS gave no code", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON,
   "Semicolon", ";", kAlt, kNone, 0, 0},
  {"Alt-Up has no code", SDL_SCANCODE_UP, SDLK_UP, "ArrowUp", "ArrowUp", kAlt,
   kNone, 0, 0},
  // The keypad: from its key and Num Lock, never from text. (The page reads
  // the lock from the key the browser reports.)
  {"KP8 Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, "Numpad8", "8", kNum,
   kStroke, '8', 0},
  {"KP8 Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, "Numpad8", "ArrowUp",
   kPlain, kStroke, 0, kScanUp},
  {"KP2 Num Lock off", SDL_SCANCODE_KP_2, SDLK_KP_2, "Numpad2", "ArrowDown",
   kPlain, kStroke, 0, kScanDown},
  {"KP4 Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, "Numpad4", "ArrowLeft",
   kPlain, kStroke, 0, kScanLeft},
  {"KP6 Num Lock off", SDL_SCANCODE_KP_6, SDLK_KP_6, "Numpad6", "ArrowRight",
   kPlain, kStroke, 0, kScanRight},
  {"KP0 Num Lock on", SDL_SCANCODE_KP_0, SDLK_KP_0, "Numpad0", "0", kNum,
   kStroke, '0', 0},
  {"KP0 Num Lock off is Ins", SDL_SCANCODE_KP_0, SDLK_KP_0, "Numpad0",
   "Insert", kPlain, kStroke, 0, kScanIns},
  {"KP. Num Lock off is Del", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD,
   "NumpadDecimal", "Delete", kPlain, kStroke, 0, kScanDel},
  {"Shift turns Num Lock round", SDL_SCANCODE_KP_8, SDLK_KP_8, "Numpad8",
   "ArrowUp", kShiftNum, kStroke, 0, kScanUp},
  {"Shift with Num Lock off gives the digit", SDL_SCANCODE_KP_2, SDLK_KP_2,
   "Numpad2", "2", kShift, kStroke, '2', 0},
  {"KP5 without Num Lock gives nothing", SDL_SCANCODE_KP_5, SDLK_KP_5,
   "Numpad5", "Clear", kPlain, kNone, 0, 0},
  {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, "NumpadAdd", "+", kNum,
   kStroke, '+', 0},
  // The port's own keys never reach the game.
  {"Print Screen screenshot", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN,
   "PrintScreen", "PrintScreen", kPlain, KeyAction::kScreenshot, 0, 0},
  {"Alt-Enter fullscreen", SDL_SCANCODE_RETURN, SDLK_RETURN, "Enter", "Enter",
   kAlt, KeyAction::kFullscreen, 0, 0},
  {"Alt-keypad Enter fullscreen", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER,
   "NumpadEnter", "Enter", kAlt, KeyAction::kFullscreen, 0, 0},
  // Modifiers alone.
  {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, "ShiftLeft", "Shift",
   kShift, kNone, 0, 0},
  {"Alt alone", SDL_SCANCODE_LALT, SDLK_LALT, "AltLeft", "Alt", kAlt, kNone, 0,
   0},
  {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, "NumLock",
   "NumLock", kPlain, kNone, 0, 0},
};
// clang-format on

void ExpectOutcome(const Case& c, const KeyOutcome& out) {
  // These checks are not fatal, so a wrong row is reported and the calling loop goes on to the
  // next one.
  EXPECT_EQ(out.action, c.action);
  // A text outcome has no keystroke to compare yet: its character comes from a separate step,
  // MapText for the window and MapDomText for the page.
  if (c.action == kStroke) {
    EXPECT_EQ(out.key.ascii, c.ascii);
    EXPECT_EQ(out.key.scan, c.scan);
  }
}

// Text rows prove only that the window leaves the key to text input; the characters themselves are
// checked in TextGivesPrintableAsciiOnly.
TEST(KeyMap, WindowKeysGiveDosKeystrokes) {
  for (const Case& c : kCases) {
    // Every row runs through the same assertions, so the trace is what tells which key failed.
    SCOPED_TRACE(c.intent);
    ExpectOutcome(c, MapKeyDown(c.scancode, c.keycode, c.mods));
  }
}

// Runs the same rows through the DOM names, so a key added to the table has to work in both front
// ends.
TEST(KeyMap, PageKeysGiveTheSameKeystrokes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.intent);
    // The result wraps the shared KeyOutcome and adds browserDefault, which tells whether the
    // browser may still act on the key.
    DomKeyOutcome out = MapDomKeyDown(c.code, c.key, c.mods);
    ExpectOutcome(c, out.outcome);
    // The game's keys never do what the browser would do with them.
    EXPECT_FALSE(out.browserDefault && !c.mods.ctrl);
    // The code alone cannot give the character: "KeyA" stands for both "a" and "A" in the table,
    // and only the key string tells them apart.
    if (c.action == kText) {
      // The layout's character is the key's own text.
      PcKeystroke stroke{0, 0};
      // Fatal, because the comparison below means nothing if no keystroke was stored. A failure
      // here also ends the loop, so later rows are not tried.
      ASSERT_TRUE(MapDomText(c.key, &stroke));
      // Comparing one byte is enough because the text rows all have a single ASCII character as
      // their key.
      EXPECT_EQ(stroke.ascii, static_cast<uint8_t>(c.key[0]));
    }
  }
}

// Holds what the shared table cannot express. F12 differs between the front ends, and the table
// loop accepts either browserDefault value for Ctrl rows, so the exact value is pinned here.
TEST(KeyMap, EachFrontEndKeepsItsOwnKeys) {
  // F12: the window's screenshot, the page's developer tools.
  EXPECT_EQ(MapKeyDown(SDL_SCANCODE_F12, SDLK_F12, kPlain).action,
            KeyAction::kScreenshot);
  // F12 has no place in the table for a second reason: it is pressed without Ctrl and keeps its
  // browser default, which the page loop forbids.
  DomKeyOutcome f12 = MapDomKeyDown("F12", "F12", kPlain);
  EXPECT_EQ(f12.outcome.action, kNone);
  EXPECT_TRUE(f12.browserDefault);
  // Ctrl combinations reach the game and keep their browser meaning too.
  DomKeyOutcome ctrlR = MapDomKeyDown("KeyR", "r", kCtrl);
  // Ctrl with a letter gives the letter's place in the alphabet, and r is the 18th: 'r' - 'a' + 1
  // = 114 - 97 + 1 = 18.
  EXPECT_EQ(ctrlR.outcome.key.ascii, 18);
  EXPECT_TRUE(ctrlR.browserDefault);
  // Alt combinations the browser would navigate with stay in the page.
  DomKeyOutcome altLeft = MapDomKeyDown("ArrowLeft", "ArrowLeft", kAlt);
  // No action does not mean the browser gets the key. F12 and Alt-Left both give kNone, yet only
  // F12 keeps its default, so the two results have to be checked separately.
  EXPECT_EQ(altLeft.outcome.action, kNone);
  EXPECT_FALSE(altLeft.browserDefault);
}

// Both text functions get the same strings and must agree on what to refuse. Space and '~' are the
// two ends of printable ASCII; 0x7f lies just past the upper end, and the two-byte string is one
// UTF-8 accented letter.
TEST(KeyMap, TextGivesPrintableAsciiOnly) {
  struct TextCase {
    const char* text;
    // Since no character is negative, the sign doubles as the expected return value: 'a' expects
    // true and -1 expects false.
    int ascii;  // -1: nothing
  } cases[] = {
      {"a", 'a'},       {"Z", 'Z'},   {"~", '~'}, {" ", ' '},
      {"\xc3\xa9", -1}, {"\x7f", -1}, {"", -1},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    PcKeystroke key{0, 0};
    bool got = MapText(c.text, &key);
    EXPECT_EQ(got, c.ascii >= 0);
    // After a refusal the contents of the keystroke are not part of what is tested, only the false
    // result.
    if (got) {
      EXPECT_EQ(key.ascii, c.ascii);
    }
    PcKeystroke dom{0, 0};
    // Compared with the window's answer, not with the table, which is enough because that answer
    // was checked against the table just above.
    EXPECT_EQ(MapDomText(c.text, &dom), got);
  }
  // Only return values are checked from here on, so the keystroke needs no starting value.
  PcKeystroke key;
  // A null pointer must be refused like the empty string, not read.
  EXPECT_FALSE(MapText(nullptr, &key));
  // Named keys are not their first letter.
  for (const char* named : {"Dead", "Unidentified", "Process", "Enter"}) {
    SCOPED_TRACE(named);
    // Each of these starts with a printable letter, so looking at the first byte alone would
    // accept them; the rest of the string has to count too.
    EXPECT_FALSE(MapDomText(named, &key));
  }
}

}  // namespace
