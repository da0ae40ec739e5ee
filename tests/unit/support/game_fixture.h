// A clean machine for every game test: headless backend reset, graphics
// started, the state record at its load-time values, the fader cleared.
#pragma once

#include <gtest/gtest.h>

#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "widgets/widgets.h"

class GameTest : public testing::Test {
 protected:
  void SetUp() override {
    PcUseHeadless();
    // A run that ended while a box was open still holds its save buffer.
    ResetMessageBox();
    SetSaveUnderReport(MessageBoxSaveUnder);  // as the program's start does
    G = GameState{};
    InitFader();
    ASSERT_EQ(InitGraph(), 0);
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
    G.DefaultPalette = GetDefaultPalette();
  }
  // Runs `body` until the program would block on an empty keyboard (or end);
  // returns the exit status seen, or -1 when body returned normally.
  template <class F>
  int RunUntilIdle(F body) {
    try {
      body();
    } catch (const ProgramExit& e) {
      return e.status;
    }
    return -1;
  }
  static int Pixel(int x, int y) {
    return PcVideoMemory()[y * kScreenWidth + x];
  }
};
