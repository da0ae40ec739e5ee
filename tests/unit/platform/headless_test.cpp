// The headless backend: virtual time, the script's timeline against the
// program's waits and reads, the typist, and the end of a scripted run.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {

class HeadlessTest : public testing::Test {
 protected:
  void SetUp() override { PcUseHeadless(); }
  void Load(const std::string& script) {
    std::string error;
    ASSERT_TRUE(PcHeadlessLoadScript(script, &error)) << error;
  }
  // Runs `body` until the platform ends the run; returns the status, or -1
  // when `body` returned.
  template <class F>
  static int Run(F body) {
    try {
      body();
    } catch (const ProgramExit& e) {
      return e.status;
    }
    return -1;
  }
};

// ---- Virtual time ----

TEST_F(HeadlessTest, DelayAdvancesVirtualTimeExactly) {
  EXPECT_EQ(PcMicros(), 0u);
  PcDelay(9);
  PcDelay(0);
  PcDelay(-3);  // nothing, not backwards
  EXPECT_EQ(PcMicros(), 9000u);
}

TEST_F(HeadlessTest, RetraceWaitsForTheNext70HzFrame) {
  PcWaitRetrace();
  EXPECT_EQ(PcMicros(), 14286u);  // 1/70 s, rounded up to whole microseconds
  // From the middle of a frame: only to the next boundary.
  PcDelay(5);
  PcWaitRetrace();
  EXPECT_EQ(PcMicros(), 28572u);
  // 70 retraces take one second, whatever the rounding.
  for (int i = 0; i < 68; ++i) PcWaitRetrace();
  EXPECT_EQ(PcMicros(), 1'000'000u);
}

TEST_F(HeadlessTest, RepeatedEmptyPollsCostAMillisecondEach) {
  EXPECT_FALSE(PcKeyPressed());  // the first empty poll is free
  EXPECT_EQ(PcMicros(), 0u);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(PcKeyPressed());
  EXPECT_EQ(PcMicros(), 10'000u);
  // A wait between polls makes the next poll free again.
  PcDelay(1);
  EXPECT_FALSE(PcKeyPressed());
  EXPECT_EQ(PcMicros(), 11'000u);
  // A waiting key is seen without cost.
  PcHeadlessPushKey('k');
  EXPECT_TRUE(PcKeyPressed());
  EXPECT_TRUE(PcKeyPressed());
  EXPECT_EQ(PcMicros(), 11'000u);
}

TEST_F(HeadlessTest, TimeOfDayFollowsTheClockAndWrapsAtMidnight) {
  PcHeadlessSetClock(23, 59, 59, 98);
  PcTimeOfDay t = PcGetTime();
  EXPECT_EQ(t.hours, 23);
  EXPECT_EQ(t.hundredths, 98);
  PcDelay(25);  // 23:59:59.98 + 0.025 s
  t = PcGetTime();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 0);
}

// ---- Keys fed by tests and scripts ----

TEST_F(HeadlessTest, TypistFeedsTheBufferAsRoomAppears) {
  const std::string name = "A name far longer than fifteen keys";
  PcHeadlessType(name);
  EXPECT_EQ(PcKeyBufferCount(), 15);
  std::string read;
  while (PcKeyPressed()) read += static_cast<char>(PcReadKey());
  EXPECT_EQ(read, name);
}

TEST_F(HeadlessTest, KeyNamesGiveDosCodes) {
  struct Case {
    const char* name;
    int first, second;  // second -1: a plain key
  } cases[] = {
      {"Up", 0, 72},     {"Down", 0, 80},       {"Left", 0, 75},
      {"Right", 0, 77},  {"Home", 0, 71},       {"End", 0, 79},
      {"PgUp", 0, 73},   {"PgDn", 0, 81},       {"Ins", 0, 82},
      {"Del", 0, 83},    {"Enter", 13, -1},     {"Esc", 27, -1},
      {"Space", 32, -1}, {"Backspace", 8, -1},  {"Tab", 9, -1},
      {"F1", 0, 59},     {"F10", 0, 68},        {"KP8", '8', -1},
      {"KP2", '2', -1},  {"Alt-Q", 0, 16},      {"Alt-P", 0, 25},
      {"Alt-A", 0, 30},  {"Alt-L", 0, 38},      {"Alt-Z", 0, 44},
      {"Alt-M", 0, 50},  {"Alt-S", 0, 31},      {"Alt-D", 0, 32},
      {"Alt-F", 0, 33},  {"Alt-1", 0, 120},     {"Alt-9", 0, 128},
      {"Alt-0", 0, 129}, {"Alt-Minus", 0, 130}, {"Alt-Equals", 0, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PcHeadlessPushKeyName(c.name));
    EXPECT_EQ(PcReadKey(), c.first);
    if (c.second >= 0) {
      EXPECT_EQ(PcReadKey(), c.second);
    }
    EXPECT_FALSE(PcKeyPressed());
  }
  for (const char* bad : {"", "Alt-", "Alt-+", "F11", "KP", "Upp", "Ctrl-A"})
    EXPECT_FALSE(PcHeadlessPushKeyName(bad)) << bad;
}

// ---- The script's timeline ----

TEST_F(HeadlessTest, ScriptKeysArriveWhenTheirTimeComes) {
  Load("wait 100\nkey Up\nwait 50\ntype ab\n");
  int status = Run([] {
    // A game-like loop: 9 ms steps, polling between them.
    std::string got;
    uint64_t upAt = 0;
    for (;;) {
      PcDelay(9);
      while (PcKeyPressed()) {
        uint8_t k = PcReadKey();
        if (k == 0) {
          EXPECT_EQ(PcReadKey(), 72);
          upAt = PcMicros();
        } else {
          got += static_cast<char>(k);
        }
      }
      if (got == "ab") {
        EXPECT_EQ(upAt, 108'000u);  // first 9 ms step at or after 100 ms
        EXPECT_EQ(PcMicros(), 153'000u);
        return;
      }
    }
  });
  EXPECT_EQ(status, -1);
}

TEST_F(HeadlessTest, PauseStopsTheProgramsTimeUntilTheNextKeyWhichItSwallows) {
  Load(
      "wait 100\nkey Pause\nwait 5000\nscreen paused.png\ntype x\n"
      "wait 20\ntype y\nwait 50\n");
  uint8_t got = 0;
  EXPECT_EQ(Run([&] {
              for (;;) {
                PcDelay(10);
                if (PcKeyPressed()) {
                  got = PcReadKey();
                  return;
                }
              }
            }),
            -1);
  // The five paused seconds were the script's, not the program's: "y" came
  // 20 ms of the program's time after the pause, and "x" thawed it unseen.
  EXPECT_EQ(got, 'y');
  EXPECT_EQ(PcMicros(), 120'000u);
  std::remove("paused.png");
}

TEST_F(HeadlessTest, AnOutputThatCannotBeWrittenNamesItsScriptLine) {
  // A directory under the name, made after the script was checked.
  Load("wait 10\n\nscreen blocked.png\nwait 10\n");
  ASSERT_TRUE(std::filesystem::create_directory("blocked.png"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run([] {
              for (;;) PcDelay(5);
            }),
            0);
  std::string said = testing::internal::GetCapturedStderr();
  std::filesystem::remove("blocked.png");
  EXPECT_NE(said.find("line 3 of the script"), std::string::npos) << said;
}

TEST_F(HeadlessTest, BlockingReadJumpsToTheNextCommand) {
  Load("wait 5000\nkey Esc\nwait 10\n");
  EXPECT_EQ(PcReadKey(), 27);
  EXPECT_EQ(PcMicros(), 5'000'000u);
  EXPECT_EQ(PcHeadlessFirstUnrunLine(), 0);  // the last wait has started
  // Nothing more to come: the next read ends the run.
  EXPECT_EQ(Run([] { PcReadKey(); }), 0);
}

TEST_F(HeadlessTest, UsedUpScriptEndsTheRunAtTheNextTimeAdvancingCall) {
  Load("key Enter\nwait 20\n");
  EXPECT_EQ(PcReadKey(), 13);
  PcDelay(10);
  PcDelay(10);  // reaches 20 ms: the script is over
  EXPECT_EQ(Run([] { PcDelay(10); }), 0);
  EXPECT_EQ(PcMicros(), 20'000u);
  // A poll that costs nothing does not end it; one that costs time does.
  PcUseHeadless();
  Load("wait 1\n");
  EXPECT_EQ(Run([] {
              while (!PcKeyPressed()) {
              }
            }),
            0);
  EXPECT_EQ(PcMicros(), 1'000u);
}

TEST_F(HeadlessTest, UnscriptedPollLoopEndsAtTheTimeLimit) {
  PcHeadlessSetTimeLimit(50);
  EXPECT_EQ(Run([] {
              for (;;) PcKeyPressed();
            }),
            0);
  EXPECT_EQ(PcMicros(), 50'000u);
}

TEST_F(HeadlessTest, ProgramEndingEarlyLeavesTheFirstUnrunLine) {
  Load("# comment\n\nkey Esc\nwait 100\n\nscreen never.png\nwait 5\n");
  EXPECT_EQ(PcReadKey(), 27);
  PcDelay(50);
  EXPECT_EQ(PcHeadlessFirstUnrunLine(), 6);
}

TEST_F(HeadlessTest, ClockLineSetsTheTimeOfDay) {
  Load("clock 07:05:03.02\nwait 10\n");
  PcTimeOfDay t = PcGetTime();
  EXPECT_EQ(t.hours, 7);
  EXPECT_EQ(t.minutes, 5);
  EXPECT_EQ(t.seconds, 3);
  EXPECT_EQ(t.hundredths, 2);
}

TEST_F(HeadlessTest, SpeakerLogRecordsEveryChangeOnce) {
  PcDelay(1);
  PcSound(440);
  PcSound(440);  // no change
  PcDelay(2);
  PcSound(880);
  PcSound(-1);
  PcNoSound();  // already silent
  const auto& log = PcHeadlessSoundLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].micros, 1000u);
  EXPECT_EQ(log[0].hz, 440);
  EXPECT_EQ(log[1].micros, 3000u);
  EXPECT_EQ(log[1].hz, 880);
  EXPECT_EQ(log[2].hz, 0);
}

TEST_F(HeadlessTest, DisplayCanBeMadeToFail) {
  EXPECT_TRUE(PcOpenDisplay());
  PcHeadlessFailDisplay(true);
  EXPECT_FALSE(PcOpenDisplay());
  PcUseHeadless();
  EXPECT_TRUE(PcOpenDisplay());
}

}  // namespace
