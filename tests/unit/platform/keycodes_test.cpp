// The named key codes against the numbers the PC's keyboard BIOS hands a
// program: every table that says kScanUp relies on these, so they are
// checked here once against the numbers themselves.
#include "platform/keycodes.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyCodes, NamesHoldThePcNumbers) {
  struct Row {
    const char* name;
    int code, pc;
  } rows[] = {
      // The codes the game's own rules compare.
      {"Enter", kKeyEnter, 13},
      {"Esc", kKeyEsc, 27},
      {"Space", kKeySpace, 32},
      {"Backspace", kKeyBackspace, 8},
      {"Up", kScanUp, 72},
      {"Down", kScanDown, 80},
      {"Left", kScanLeft, 75},
      {"Right", kScanRight, 77},
      {"F1", kScanF1, 59},
      {"Alt-S", kAltS, 31},
      {"Alt-A", kAltA, 30},
      {"Alt-D", kAltD, 32},
      {"Alt-F", kAltF, 33},
      {"Alt-M", kAltM, 50},
      {"Alt-0", kAlt0, 129},
      {"Alt-minus", kAltMinus, 130},
      {"Alt-equals", kAltEquals, 131},
      // Ends of the runs the key tables are built from.
      {"Alt-Q", kAltQ, 16},
      {"Alt-P", kAltP, 25},
      {"Alt-L", kAltL, 38},
      {"Alt-Z", kAltZ, 44},
      {"Alt-1", kAlt1, 120},
      {"Alt-9", kAlt9, 128},
      {"F10", kScanF10, 68},
      {"F11", kScanF11, 133},
      {"Shift-F1", kShiftF1, 84},
      {"Shift-F10", kShiftF10, 93},
      {"Ctrl-F1", kCtrlF1, 94},
      {"Ctrl-F10", kCtrlF10, 103},
      {"Alt-F1", kAltF1, 104},
      {"Alt-F10", kAltF10, 113},
      {"Ctrl-Up", kCtrlUp, 141},
      {"Ctrl-Del", kCtrlDel, 147},
      {"Home", kScanHome, 71},
      {"Del", kScanDel, 83},
      {"Enter's scan", kScanEnter, 28},
      {"Esc's scan", kScanEsc, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.code, r.pc) << r.name;
}

}  // namespace
