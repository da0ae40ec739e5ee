// Game flow: the status bar, losing a life, completing a level, the
// game-over menu, and the number formatting they share.
#pragma once

#include <string>
#include <string_view>

// ---- Status bar (statusbar.cpp) ----
void DrawStatusBar();

// The status bar's places, rows of one table (statusbar.cpp): each label,
// and each number with the box that is painted blue before it is written
// again. Every drawing of the status bar goes through them.
enum StatusField : int {
  kNameLabel,
  kHighScoreLabel,
  kHighScoreField,
  kScoreLabel,
  kScoreFieldAtStart,  // where the status bar itself writes the score
  kScoreField,         // where a capture rewrites it
  kLivesLabel,
  kLivesField,
  kLevelLabel,
  kLevelField,
  kGameSpeedLabel,
  kGameSpeedField,
  kMeanieSpeedLabel,
  kMeanieSpeedField,
  kPercentLabel,
  kPercentField,
  kStatusFieldCount
};
struct StatusPlace {
  int boxX1, boxY1, boxX2, boxY2;  // painted blue before a rewrite; pixels
  int textX, textY;                // the text's origin
  int shadow, font, size;          // as DrawShadowText takes them
};
const StatusPlace& StatusPlaceOf(StatusField field);
// The text at the field's origin in its font, shadowed, in `colour`.
void WriteStatusText(StatusField field, int colour, std::string_view text);
// The field's box painted blue (the solid blue fill style is left set).
void ClearStatusField(StatusField field);
// ClearStatusField, then WriteStatusText.
void RewriteStatusField(StatusField field, int colour, std::string_view text);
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
