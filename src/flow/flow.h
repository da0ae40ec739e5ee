// Game flow: losing a life, completing a level, the game-over menu, the
// keys of play that change the game, the demo, and the farewell. It stands
// above the front end (sign-in, calibration, the high-score table), which
// it calls.
#pragma once

#include <string>
#include <string_view>

// ---- Life lost (lifelost.cpp) ----
void LoseLife();

// ---- Level completion (levelend.cpp) ----
void CompleteLevel();
void WipeScreen();

// ---- Game-over menu (gameover.cpp) ----
void GameOverMenu();

// ---- Keys of play (playkeys.cpp) ----
// The Alt toggles, each with its message over the frozen game.
void ToggleSound();      // Alt-S
void ChangeSpeeds();     // Alt-F: the speed options, then the bar's speeds
void ToggleMinefield();  // Alt-A: from the next screen on
void ToggleMeanies();    // Alt-D: one or two meanies
// The test keys, for the one player name "qv".
bool TestKeysActive();
void TestNextLevel();    // Alt-=
void TestStopMeanies();  // Alt--: no meanie moves
void TestExtraLife();    // Alt-0
// How often each test key took effect since start-up: a replay's verdict
// says so.
struct TestKeyUses {
  int nextLevel = 0, stopMeanies = 0, extraLife = 0;
  bool Any() const { return nextLevel || stopMeanies || extraLife; }
};
const TestKeyUses& TestKeysUsed();

// ---- Demo and instructions (demo.cpp) ----
void RunDemo();
void DrawVerticalArrow(int x, int y, int colour, int up);
void SavePointerArea(int x, int y);

// ---- Farewell (farewell.cpp) ----
// The closing screen; waits for a key (left in the buffer), then exits.
[[noreturn]] void FarewellScreen();
