// The farewell screen the game is left through.
#include <gtest/gtest.h>

#include "core/services.h"
#include "display/fader.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "support/game_fixture.h"

namespace {

class FarewellTest : public GameTest {};

TEST_F(FarewellTest, FarewellScreenWaitsForAKeyAndLeavesIt) {
  G.SpeedFactor = 1;
  PaletteBlackout();
  PcHeadlessPushKey('q');
  // RunUntilIdle gives -1 when its body returns, so 0 means FarewellScreen did not come back to
  // its caller.
  EXPECT_EQ(RunUntilIdle([] { FarewellScreen(); }), 0);
  EXPECT_TRUE(KeyWaiting()) << "the key is left in the buffer";
  EXPECT_EQ(Pixel(105, 55), 4) << "the red panel";
  EXPECT_EQ(Pixel(10, 340), 0) << "the black strip along the bottom";
  EXPECT_EQ(Pixel(1, 0), 1) << "the patterned background";
  EXPECT_EQ(Pixel(0, 0), 0);
  // Counts green in a strip 170 pixels wide and 8 high; a minimum instead of an exact count leaves
  // the letter shapes free.
  int green = 0;
  for (int y = 338; y < 346; ++y)
    for (int x = 230; x < 400; ++x) green += Pixel(x, y) == 2;
  EXPECT_GT(green, 50) << "Press Any Key To Exit";
}

}  // namespace
