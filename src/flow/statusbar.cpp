// The status bar on the blue margins (name, scores, lives, level, speeds,
// the percentage label, the vertical Esc note) and the number formatting
// every status text is kept in.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/state.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "widgets/widgets.h"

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

void DrawStatusBar() {
  SetWriteMode(kCopyPut);

  // A bonus round has its gauge on top and a bare bottom line.
  if (!G.BonusRound) {
    const int livesColour = G.Lives <= 2 ? 14 : 2;
    DrawShadowText(240, 0, 2, 15, kTriplexFont, 1, "HIGH SCORE :");
    DrawShadowText(480, 0, 2, 15, kTriplexFont, 1, "SCORE :");
    DrawShadowText(75, 0, 2, 15, kTriplexFont, 1, G.PlayerName);
    DrawShadowText(40, 340, 1, livesColour, kScriptFont, 8, "LIVES :");
    DrawShadowText(100, 340, 1, livesColour, kScriptFont, 8, G.LivesText);
    DrawShadowText(120, 340, 1, 2, kScriptFont, 8, "LEVEL :");
    DrawShadowText(200, 340, 1, 2, kScriptFont, 8, "GAME SPEED :");
    DrawShadowText(320, 340, 1, 2, kScriptFont, 8, "MEANIE SPEED :");
    DrawShadowText(300, 340, 1, 2, kScriptFont, 8, G.GameSpeedText);
    DrawShadowText(435, 340, 1, 2, kScriptFont, 8, G.MeanieSpeedText);
    DrawShadowText(180, 340, 1, 2, kScriptFont, 8, G.LevelText);
    DrawShadowText(380, 0, 2, 15, kTriplexFont, 1, G.HighScoreText);
    // Plain text, no shadow, in the white the high score left set.
    SetTextStyle(kScriptFont, kVertDir, 5);
    OutTextXY(10, 110, "Press ESC to Quit");
    OutTextXY(638, 110, "Press ESC to Quit");
    DrawShadowText(560, 0, 2, 15, kTriplexFont, 1, G.ScoreText);
  }

  // Its number is drawn by the capture, at (490, 330).
  DrawShadowText(520, 330, 2, 14, kTriplexFont, 1, "% CLEARED");
}
