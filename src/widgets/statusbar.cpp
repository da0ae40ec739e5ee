// The status bar on the blue margins (name, scores, lives, level, speeds,
// the percentage label, the vertical Esc note): the one table of its places
// and colours, the bar itself, and the number formatting every status text
// is kept in.
#include "widgets/statusbar.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/colours.h"
#include "core/state.h"
#include "display/graph.h"
#include "widgets/widgets.h"

// ---- The field table ----
namespace {

struct StatusPlace {
  int boxX1, boxY1, boxX2, boxY2;  // painted blue before a rewrite; pixels
  int textX, textY;                // the text's origin
  int shadow, font, size;          // as DrawShadowText takes them
  int colour;
};

// Labels have no box (x2 < x1). The bottom line is written in the font-5
// request, drawn 8 x 8 whatever size is asked for.
// clang-format off
constexpr StatusPlace kPlaces[kStatusFieldCount] = {
  //  box x1, y1,  x2,  y2   text x, y    shadow font          size  colour
  {     0,   0,   -1,  -1,     75,   0,   2, kTriplexFont, 1,   kWhite},   // player's name
  {     0,   0,   -1,  -1,    240,   0,   2, kTriplexFont, 1,   kWhite},   // HIGH SCORE :
  {   370,   4,  470,  20,    380,   0,   2, kTriplexFont, 1,   kWhite},   // high score
  {     0,   0,   -1,  -1,    480,   0,   2, kTriplexFont, 1,   kWhite},   // SCORE :
  // Kept as the original behaves: the status bar writes the score at x 560,
  // a capture blanks the box and writes it at 562, so the score moves two
  // pixels right at the first capture of every screen.
  {   555,   4,  640,  20,    560,   0,   2, kTriplexFont, 1,   kWhite},   // score, drawn
  {   555,   4,  640,  20,    562,   0,   2, kTriplexFont, 1,   kWhite},   // score, rewritten
  {     0,   0,   -1,  -1,     40, 340,   1, kScriptFont,  8,   kGreen},   // LIVES :
  {    97, 338,  115, 348,    100, 340,   1, kScriptFont,  8,   kGreen},   // lives
  {     0,   0,   -1,  -1,    120, 340,   1, kScriptFont,  8,   kGreen},   // LEVEL :
  {   177, 338,  195, 348,    180, 340,   1, kScriptFont,  8,   kGreen},   // level
  {     0,   0,   -1,  -1,    200, 340,   1, kScriptFont,  8,   kGreen},   // GAME SPEED :
  {   300, 340,  317, 348,    300, 340,   1, kScriptFont,  8,   kGreen},   // game speed
  {     0,   0,   -1,  -1,    320, 340,   1, kScriptFont,  8,   kGreen},   // MEANIE SPEED :
  {   435, 340,  452, 348,    435, 340,   1, kScriptFont,  8,   kGreen},   // meanie speed
  {     0,   0,   -1,  -1,    520, 330,   2, kTriplexFont, 1,   kYellow},  // % CLEARED
  {   480, 336,  517, 350,    490, 330,   2, kTriplexFont, 1,   kYellow},  // percentage
};
// clang-format on

}  // namespace

void WriteStatusTextIn(StatusField field, int colour, std::string_view text) {
  const StatusPlace& p = kPlaces[field];
  DrawShadowText(p.textX, p.textY, p.shadow, colour, p.font, p.size, text);
}

void WriteStatusText(StatusField field, std::string_view text) {
  WriteStatusTextIn(field, kPlaces[field].colour, text);
}

void ClearStatusField(StatusField field) {
  const StatusPlace& p = kPlaces[field];
  if (p.boxX2 < p.boxX1) return;  // a label: nothing to blank
  SetFillStyle(kSolidFill, kBorderColour);
  Bar(p.boxX1, p.boxY1, p.boxX2, p.boxY2);
}

void RewriteStatusField(StatusField field, std::string_view text) {
  ClearStatusField(field);
  WriteStatusText(field, text);
}

// ---- Number texts ----

std::string FormatWhole(double value, int minWidth, int maxChars) {
  double whole = std::round(value);  // halves away from zero
  if (whole == 0) whole = 0;         // no "-0"
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.0f", minWidth, whole);
  std::string text = buffer;
  if (maxChars >= 0 && text.size() > static_cast<std::size_t>(maxChars)) {
    text.resize(static_cast<std::size_t>(maxChars));
  }
  return text;
}

// ---- The whole bar ----

void DrawStatusBar() {
  SetWriteMode(kCopyPut);

  // A bonus round has its gauge on top and a bare bottom line.
  if (!G.BonusRound) {
    const int livesColour =
        G.Lives <= 2 ? kLowLivesColour : kPlaces[kLivesField].colour;
    WriteStatusText(kHighScoreLabel, "HIGH SCORE :");
    WriteStatusText(kScoreLabel, "SCORE :");
    WriteStatusText(kNameLabel, G.PlayerName);
    WriteStatusTextIn(kLivesLabel, livesColour, "LIVES :");
    WriteStatusTextIn(kLivesField, livesColour, G.LivesText);
    WriteStatusText(kLevelLabel, "LEVEL :");
    WriteStatusText(kGameSpeedLabel, "GAME SPEED :");
    WriteStatusText(kMeanieSpeedLabel, "MEANIE SPEED :");
    WriteStatusText(kGameSpeedField, G.GameSpeedText);
    WriteStatusText(kMeanieSpeedField, G.MeanieSpeedText);
    WriteStatusText(kLevelField, G.LevelText);
    WriteStatusText(kHighScoreField, G.HighScoreText);
    // Plain text, no shadow, in the white the high score left set.
    SetTextStyle(kScriptFont, kVertDir, 5);
    OutTextXY(10, 110, "Press ESC to Quit");
    OutTextXY(638, 110, "Press ESC to Quit");
    WriteStatusText(kScoreFieldAtStart, G.ScoreText);
  }

  // Its number is written by the capture.
  WriteStatusText(kPercentLabel, "% CLEARED");
}
