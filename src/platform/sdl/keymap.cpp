// The window's front end of the key table: SDL scancodes name physical
// keys, SDL keycodes the letter the layout puts on them.

#include "platform/sdl/keymap.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

namespace {

using P = PcPhysicalKey;

// One row ties a physical key position, as SDL numbers it, to the shared key table's name for it,
// so the layout in use plays no part here.
struct ScancodeRow {
  SDL_Scancode scancode;
  PcPhysicalKey key;
};

// Searched from the front, first match wins. Each scancode has one row, so the order of rows is
// free; a second row for the same scancode would never be reached. Keypad keys have rows of their
// own, apart from the main block's Enter, digits and arrows.
constexpr ScancodeRow kScancodes[] = {
    {SDL_SCANCODE_A, P::kA},
    {SDL_SCANCODE_B, P::kB},
    {SDL_SCANCODE_C, P::kC},
    {SDL_SCANCODE_D, P::kD},
    {SDL_SCANCODE_E, P::kE},
    {SDL_SCANCODE_F, P::kF},
    {SDL_SCANCODE_G, P::kG},
    {SDL_SCANCODE_H, P::kH},
    {SDL_SCANCODE_I, P::kI},
    {SDL_SCANCODE_J, P::kJ},
    {SDL_SCANCODE_K, P::kK},
    {SDL_SCANCODE_L, P::kL},
    {SDL_SCANCODE_M, P::kM},
    {SDL_SCANCODE_N, P::kN},
    {SDL_SCANCODE_O, P::kO},
    {SDL_SCANCODE_P, P::kP},
    {SDL_SCANCODE_Q, P::kQ},
    {SDL_SCANCODE_R, P::kR},
    {SDL_SCANCODE_S, P::kS},
    {SDL_SCANCODE_T, P::kT},
    {SDL_SCANCODE_U, P::kU},
    {SDL_SCANCODE_V, P::kV},
    {SDL_SCANCODE_W, P::kW},
    {SDL_SCANCODE_X, P::kX},
    {SDL_SCANCODE_Y, P::kY},
    {SDL_SCANCODE_Z, P::kZ},
    {SDL_SCANCODE_1, P::k1},
    {SDL_SCANCODE_2, P::k2},
    {SDL_SCANCODE_3, P::k3},
    {SDL_SCANCODE_4, P::k4},
    {SDL_SCANCODE_5, P::k5},
    {SDL_SCANCODE_6, P::k6},
    {SDL_SCANCODE_7, P::k7},
    {SDL_SCANCODE_8, P::k8},
    {SDL_SCANCODE_9, P::k9},
    {SDL_SCANCODE_0, P::k0},
    {SDL_SCANCODE_MINUS, P::kMinus},
    {SDL_SCANCODE_EQUALS, P::kEquals},
    {SDL_SCANCODE_RETURN, P::kEnter},
    {SDL_SCANCODE_KP_ENTER, P::kKeypadEnter},
    {SDL_SCANCODE_ESCAPE, P::kEscape},
    {SDL_SCANCODE_BACKSPACE, P::kBackspace},
    {SDL_SCANCODE_TAB, P::kTab},
    {SDL_SCANCODE_SPACE, P::kSpace},
    {SDL_SCANCODE_KP_PLUS, P::kKeypadPlus},
    {SDL_SCANCODE_KP_MINUS, P::kKeypadMinus},
    {SDL_SCANCODE_KP_MULTIPLY, P::kKeypadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, P::kKeypadDivide},
    {SDL_SCANCODE_UP, P::kUp},
    {SDL_SCANCODE_DOWN, P::kDown},
    {SDL_SCANCODE_LEFT, P::kLeft},
    {SDL_SCANCODE_RIGHT, P::kRight},
    {SDL_SCANCODE_HOME, P::kHome},
    {SDL_SCANCODE_END, P::kEnd},
    {SDL_SCANCODE_PAGEUP, P::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, P::kPageDown},
    {SDL_SCANCODE_INSERT, P::kInsert},
    {SDL_SCANCODE_DELETE, P::kDelete},
    {SDL_SCANCODE_F1, P::kF1},
    {SDL_SCANCODE_F2, P::kF2},
    {SDL_SCANCODE_F3, P::kF3},
    {SDL_SCANCODE_F4, P::kF4},
    {SDL_SCANCODE_F5, P::kF5},
    {SDL_SCANCODE_F6, P::kF6},
    {SDL_SCANCODE_F7, P::kF7},
    {SDL_SCANCODE_F8, P::kF8},
    {SDL_SCANCODE_F9, P::kF9},
    {SDL_SCANCODE_F10, P::kF10},
    {SDL_SCANCODE_F11, P::kF11},
    {SDL_SCANCODE_F12, P::kF12},
    {SDL_SCANCODE_KP_0, P::kKeypad0},
    {SDL_SCANCODE_KP_1, P::kKeypad1},
    {SDL_SCANCODE_KP_2, P::kKeypad2},
    {SDL_SCANCODE_KP_3, P::kKeypad3},
    {SDL_SCANCODE_KP_4, P::kKeypad4},
    {SDL_SCANCODE_KP_5, P::kKeypad5},
    {SDL_SCANCODE_KP_6, P::kKeypad6},
    {SDL_SCANCODE_KP_7, P::kKeypad7},
    {SDL_SCANCODE_KP_8, P::kKeypad8},
    {SDL_SCANCODE_KP_9, P::kKeypad9},
    {SDL_SCANCODE_KP_PERIOD, P::kKeypadPeriod},
    {SDL_SCANCODE_PRINTSCREEN, P::kPrintScreen},
};

// Keys that never reach the game on their own.
bool IsModifier(int scancode) {
  // SDL numbers the left and right Ctrl, Shift, Alt and GUI keys in one unbroken run, so a range
  // test covers all eight; the lock keys and Mode lie outside it and are named singly. The backend
  // has its own copy of this test to keep a lone modifier from ending a pause, so a change here
  // belongs there too.
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK ||
         scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

}  // namespace

PcPhysicalKey PhysicalKeyFromScancode(int scancode) {
  // Tested before the table, which has no rows for modifiers: without this they would come back as
  // kUnknown.
  if (IsModifier(scancode)) return P::kModifier;
  for (const ScancodeRow& row : kScancodes)
    if (row.scancode == scancode) return row.key;
  // Reached by a scancode with no row, such as SDL_SCANCODE_PAUSE, which the backend's HandleKey
  // acts on before it maps anything.
  return P::kUnknown;
}

KeyOutcome MapKeyDown(int scancode, int keycode, KeyModifiers mods) {
  // SDL's letter keycodes are the lower-case ASCII codes, with or without Shift: SDLK_c is 99, and
  // 99 - 97 added to 'a' gives 'c'. On a French layout the key at SDL_SCANCODE_Q carries SDLK_a,
  // so the letter is 'a' while the physical key stays kQ. Digits, function keys and letters
  // outside a to z give 0, meaning no letter.
  char letter = keycode >= SDLK_a && keycode <= SDLK_z
                    ? static_cast<char>('a' + (keycode - SDLK_a))
                    : 0;
  return PcMapKey(PhysicalKeyFromScancode(scancode), letter, mods);
}
