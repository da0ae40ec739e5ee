// Game flow: the status bar, losing a life, completing a level, the
// game-over menu, and the number formatting they share.
#pragma once

#include <string>

// ---- Status bar (statusbar.cpp) ----
void DrawStatusBar();
// A whole number right-aligned in at least minWidth characters, cut to its
// first maxChars characters (score texts: 2 and 6).
std::string FormatWhole(double value, int minWidth, int maxChars);

// ---- Life lost (lifelost.cpp) ----
void LoseLife();

// ---- Level completion (levelend.cpp) ----
void CompleteLevel();
void WipeScreen();
void DrawSmileyFrame();

// ---- Game-over menu (gameover.cpp) ----
void GameOverMenu();

// ---- Farewell (farewell.cpp) ----
// The closing screen; waits for a key (left in the buffer), then exits.
[[noreturn]] void FarewellScreen();
