// The SDL-to-DOS key table, checked as a table: each physical key with its
// modifiers against the keystroke a DOS program would have read.
#include "platform/sdl/keymap.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace {

constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{true, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false};
constexpr KeyModifiers kAlt{false, false, true, false};
constexpr KeyModifiers kNum{false, false, false, true};
constexpr KeyModifiers kShiftNum{true, false, false, true};

struct Case {
  const char* intent;
  int scancode, keycode;
  KeyModifiers mods;
  KeyAction action;
  int ascii, scan;  // the keystroke, when the action is kKeystroke
};

constexpr KeyAction kStroke = KeyAction::kKeystroke;
constexpr KeyAction kText = KeyAction::kText;
constexpr KeyAction kNone = KeyAction::kNone;

const Case kCases[] = {
    // Printable keys wait for the layout's text.
    {"letter", SDL_SCANCODE_A, SDLK_a, kPlain, kText, 0, 0},
    {"shifted letter", SDL_SCANCODE_A, SDLK_a, kShift, kText, 0, 0},
    {"digit row", SDL_SCANCODE_7, SDLK_7, kPlain, kText, 0, 0},
    {"national key", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, kPlain, kText, 0,
     0},
    // Fixed codes.
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kPlain, kStroke, 13, 0},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kPlain, kStroke, 13,
     0},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kPlain, kStroke, 27, 0},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kPlain, kStroke, 8,
     0},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kPlain, kStroke, 9, 0},
    {"Shift-Tab is extended 15", SDL_SCANCODE_TAB, SDLK_TAB, kShift, kStroke, 0,
     15},
    {"Space, never also as text", SDL_SCANCODE_SPACE, SDLK_SPACE, kPlain,
     kStroke, 32, 0},
    {"Ctrl-A", SDL_SCANCODE_A, SDLK_a, kCtrl, kStroke, 1, 0},
    {"Ctrl-Z", SDL_SCANCODE_Z, SDLK_z, kCtrl, kStroke, 26, 0},
    {"Ctrl-letter follows the layout (AZERTY A on the Q key)", SDL_SCANCODE_Q,
     SDLK_a, kCtrl, kStroke, 1, 0},
    {"Ctrl-digit has no code", SDL_SCANCODE_1, SDLK_1, kCtrl, kNone, 0, 0},
    // Extended keys.
    {"Up", SDL_SCANCODE_UP, SDLK_UP, kPlain, kStroke, 0, 72},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kPlain, kStroke, 0, 80},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kPlain, kStroke, 0, 75},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kPlain, kStroke, 0, 77},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kPlain, kStroke, 0, 71},
    {"End", SDL_SCANCODE_END, SDLK_END, kPlain, kStroke, 0, 79},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kPlain, kStroke, 0, 73},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kPlain, kStroke, 0, 81},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kPlain, kStroke, 0, 82},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kPlain, kStroke, 0, 83},
    {"Shift-Up is Up", SDL_SCANCODE_UP, SDLK_UP, kShift, kStroke, 0, 72},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, kPlain, kStroke, 0, 59},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, kPlain, kStroke, 0, 68},
    {"Shift-F1", SDL_SCANCODE_F1, SDLK_F1, kShift, kStroke, 0, 84},
    {"Alt-F10", SDL_SCANCODE_F10, SDLK_F10, kAlt, kStroke, 0, 113},
    // Alt combinations by the physical key, whatever the layout says.
    {"Alt-Q", SDL_SCANCODE_Q, SDLK_a, kAlt, kStroke, 0, 16},
    {"Alt-P", SDL_SCANCODE_P, SDLK_p, kAlt, kStroke, 0, 25},
    {"Alt-A", SDL_SCANCODE_A, SDLK_q, kAlt, kStroke, 0, 30},
    {"Alt-S", SDL_SCANCODE_S, SDLK_s, kAlt, kStroke, 0, 31},
    {"Alt-D", SDL_SCANCODE_D, SDLK_d, kAlt, kStroke, 0, 32},
    {"Alt-F", SDL_SCANCODE_F, SDLK_f, kAlt, kStroke, 0, 33},
    {"Alt-L", SDL_SCANCODE_L, SDLK_l, kAlt, kStroke, 0, 38},
    {"Alt-Z", SDL_SCANCODE_Z, SDLK_w, kAlt, kStroke, 0, 44},
    {"Alt-M", SDL_SCANCODE_M, SDLK_COMMA, kAlt, kStroke, 0, 50},
    {"Alt-1", SDL_SCANCODE_1, SDLK_1, kAlt, kStroke, 0, 120},
    {"Alt-9", SDL_SCANCODE_9, SDLK_9, kAlt, kStroke, 0, 128},
    {"Alt-0", SDL_SCANCODE_0, SDLK_0, kAlt, kStroke, 0, 129},
    {"Alt-minus", SDL_SCANCODE_MINUS, SDLK_MINUS, kAlt, kStroke, 0, 130},
    {"Alt-equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kAlt, kStroke, 0, 131},
    {"Alt with a key DOS gave no code", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON,
     kAlt, kNone, 0, 0},
    {"Alt-Up has no code", SDL_SCANCODE_UP, SDLK_UP, kAlt, kNone, 0, 0},
    // The keypad: from its key and Num Lock, never from text.
    {"KP8 Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum, kStroke, '8', 0},
    {"KP8 Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, kPlain, kStroke, 0, 72},
    {"KP2 Num Lock off", SDL_SCANCODE_KP_2, SDLK_KP_2, kPlain, kStroke, 0, 80},
    {"KP4 Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, kPlain, kStroke, 0, 75},
    {"KP6 Num Lock off", SDL_SCANCODE_KP_6, SDLK_KP_6, kPlain, kStroke, 0, 77},
    {"KP0 Num Lock on", SDL_SCANCODE_KP_0, SDLK_KP_0, kNum, kStroke, '0', 0},
    {"KP0 Num Lock off is Ins", SDL_SCANCODE_KP_0, SDLK_KP_0, kPlain, kStroke,
     0, 82},
    {"KP. Num Lock off is Del", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kPlain,
     kStroke, 0, 83},
    {"Shift turns Num Lock round", SDL_SCANCODE_KP_8, SDLK_KP_8, kShiftNum,
     kStroke, 0, 72},
    {"Shift with Num Lock off gives the digit", SDL_SCANCODE_KP_2, SDLK_KP_2,
     kShift, kStroke, '2', 0},
    {"KP5 without Num Lock gives nothing", SDL_SCANCODE_KP_5, SDLK_KP_5, kPlain,
     kNone, 0, 0},
    {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kNum, kStroke, '+', 0},
    // The port's own keys never reach the game.
    {"F12 screenshot", SDL_SCANCODE_F12, SDLK_F12, kPlain,
     KeyAction::kScreenshot, 0, 0},
    {"Alt-Enter fullscreen", SDL_SCANCODE_RETURN, SDLK_RETURN, kAlt,
     KeyAction::kFullscreen, 0, 0},
    {"Alt-keypad Enter fullscreen", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kAlt,
     KeyAction::kFullscreen, 0, 0},
    // Modifiers alone.
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, kNone, 0, 0},
    {"Alt alone", SDL_SCANCODE_LALT, SDLK_LALT, kAlt, kNone, 0, 0},
    {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, kPlain, kNone, 0,
     0},
};

TEST(KeyMap, PhysicalKeysGiveDosKeystrokes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.intent);
    KeyOutcome out = MapKeyDown(c.scancode, c.keycode, c.mods);
    EXPECT_EQ(out.action, c.action);
    if (c.action == kStroke) {
      EXPECT_EQ(out.key.ascii, c.ascii);
      EXPECT_EQ(out.key.scan, c.scan);
    }
  }
}

TEST(KeyMap, TextGivesPrintableAsciiOnly) {
  struct TextCase {
    const char* text;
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
    if (got) {
      EXPECT_EQ(key.ascii, c.ascii);
    }
  }
  PcKeystroke key;
  EXPECT_FALSE(MapText(nullptr, &key));
}

}  // namespace
