// Start-up into the title menu (or "Graphics error"), and the game start:
// the sign-in, and the calibration only when none has run yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/state.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "platform/headless/headless.h"
#include "platform/keycodes.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

namespace {

class StartUpTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    TimerUseClock(nullptr);
    TimerCalibrate();
  }
  void TearDown() override {
    TimerUseClock(nullptr);
    PcSetStateWriter(nullptr);
  }
};

TEST_F(StartUpTest, NoDisplayPrintsGraphicsErrorAndTouchesNoFile) {
  flowtest::ScratchDir dir;
  PcHeadlessFailDisplay(true);
  G.Level = 9;
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunUntilIdle([] { StartUp(); }), kGraphicsErrorStatus)
      << "a failed start is not reported as success";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Graphics error\n");
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
  EXPECT_EQ(G.Level, 9) << "the state was never initialised";
}

TEST_F(StartUpTest, StartUpReachesTheTitleMenuWithEveryFieldSet) {
  flowtest::ScratchDir dir;
  G.Level = 9;
  G.MenuItemY[1] = 1;
  PcSetStateWriter(nullptr);
  // The title screen flickers until a key comes; the script ends the run.
  std::string error;
  ASSERT_TRUE(PcHeadlessLoadScript("wait 500\n", &error)) << error;
  EXPECT_EQ(RunUntilIdle([] { StartUp(); }), 0);
  EXPECT_EQ(G.Level, 1);
  EXPECT_EQ(G.DefaultPalette.colors[6], 20);
  EXPECT_TRUE(std::filesystem::exists("traxel.scr")) << "scores loaded";
  EXPECT_EQ(G.MenuItemY[1], 213);
  EXPECT_TRUE(PcWriteStateFile("state.txt")) << "the state writer is set";
  PcSetStateWriter(nullptr);
}

// After the demo the game start does not calibrate: a calibration now
// would measure on a clock that makes the factor 5.
TEST_F(StartUpTest, FirstGameAfterTheDemoUsesTheMeasuredFactor) {
  flowtest::ScratchDir dir;  // for the script's snapshots
  flowtest::LoadScript(flowtest::KeyAtEveryDemoBox());
  ASSERT_EQ(RunUntilIdle([] { RunDemo(); }), -1);
  ASSERT_EQ(G.SpeedFactor, 1);
  ASSERT_EQ(G.Calibrated, 1);

  // A fresh keyboard and script; the state record stays as the demo left it.
  PcUseHeadless();
  ASSERT_EQ(InitGraph(), 0);
  TimerUseClock(&flowtest::QuarterSpeedClock);
  for (const char* line : {"Ann", "5", "8", "N"}) {
    PcHeadlessType(line);
    PcHeadlessPushKey(kKeyEnter);
  }
  flowtest::LoadScript("wait 5000\n");
  EXPECT_EQ(RunUntilIdle([] { StartGame(); }), 0);
  EXPECT_EQ(std::string(G.PlayerName), "Ann") << "the sign-in ran";
  EXPECT_EQ(G.SpeedFactor, 1);
  EXPECT_EQ(G.Calibrated, 1);
  EXPECT_EQ(G.CalibSeconds, 6) << "the demo's measurement stands";
  EXPECT_EQ(G.CalibMilli, 400);
}

}  // namespace
