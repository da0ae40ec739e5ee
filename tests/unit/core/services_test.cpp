// The small services: the per-step wait and the tone sweeps.
#include "core/services.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/state.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

namespace {

// Sets the speed fields of the game state, calls StepWait and compares the time that passed on the
// platform clock with a table.
class ServicesTest : public GameTest {};

// ---- The per-step wait ----

TEST_F(ServicesTest, StepWaitInUnitsOfTheSpeedFactor) {
  struct {
    const char* intent;
    int factor, speed, meanies, ms;
  } cases[] = {
      {"the formula", 1, 10, 1, 9},
      {"a second meanie shortens it", 3, 10, 2, 24},
      {"no meanies lengthen it", 2, 5, 0, 10},
      {"speed 0: one unit", 2, 0, 1, 2},
      {"speed equal to the meanies: one unit", 2, 1, 1, 2},
      {"speed below the meanies: one unit", 5, 1, 2, 5},
      {"factor 0 waits nothing", 0, 10, 1, 0},
  };
  // The wait is factor * (speed - meanies) milliseconds, the difference being raised to at least
  // 1: 3 * (10 - 2) is 24, while speed 1 with 2 meanies gives 5 * 1.
  for (const auto& c : cases) {
    G.SpeedFactor = c.factor;
    G.GameSpeed = c.speed;
    G.MeanieSets = c.meanies;
    const uint64_t t0 = PcMicros();
    StepWait();
    EXPECT_EQ(PcMicros() - t0, c.ms * 1000u) << c.intent;
  }
}

}  // namespace
