// The status bar on the blue margins round the playfield (name, scores,
// lives, level, speeds, the percentage label, the vertical Esc note), drawn
// by the playfield, the game's flow and the demo alike, and the number
// formatting every status text is kept in.
#pragma once

#include <string>
#include <string_view>

#include "display/graph.h"

// The whole bar, as a screen starts (a bonus round: its label alone).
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

// The lives and their label with two lives or fewer left.
inline constexpr int kLowLivesColour = kYellow;

// The text at the field's origin in its font, shadowed, in the field's own
// colour.
void WriteStatusText(StatusField field, std::string_view text);
// The same in another colour (the lives' warning and its flashes).
void WriteStatusTextIn(StatusField field, int colour, std::string_view text);
// The field's box painted blue (the solid blue fill style is left set).
void ClearStatusField(StatusField field);
// ClearStatusField, then WriteStatusText.
void RewriteStatusField(StatusField field, std::string_view text);
// A whole number right-aligned in at least minWidth characters, cut to its
// first maxChars characters (score texts: 2 and 6).
std::string FormatWhole(double value, int minWidth, int maxChars);
