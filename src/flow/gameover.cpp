// The game-over menu: leave (entering the best score and saving the table),
// start a new game, look at the high-score table, or change the speeds.
#include <cstdint>
#include <string>

#include "assets/images.h"
#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "frontend/frontend.h"
#include "hazards/hazards.h"
#include "platform/keycodes.h"
#include "playfield/playfield.h"
#include "widgets/statusbar.h"
#include "widgets/widgets.h"

namespace {

enum MenuItem { kQuitItem = 1, kNewGameItem, kScoresItem, kOptionsItem };

void Say(int x, int y, int shadow, int colour, std::string_view s) {
  DrawShadowText(x, y, shadow, colour, kTriplexFont, 2, s);
}

void PlayGameOverTones() {
  if (G.SoundOff == 0) ToneSweep(280, 60, -60, 40);  // 280 Hz down to 100
}

// Draws the menu with the arrow on "Bring 'em on for more!" and fades it in.
void DrawGameOverMenu() {
  FillBackground();
  DrawPanel(100, 80, 545, 250, 4);
  DrawSmileyFrame();
  G.MenuChoice = kNewGameItem;
  G.ArrowX = 205;
  DrawArrow(206, G.MenuItemY[kNewGameItem] + 2, 0, 0);
  DrawArrow(205, G.MenuItemY[kNewGameItem], 14, 0);
  const int nameLength = static_cast<int>(G.PlayerName.size());
  Say(300 - 4 * nameLength, 82, 2, 14, "HEY " + G.PlayerName.str());
  Say(145, 110, 2, 15, "WHAT WOULD YOU LIKE TO DO NOW??");
  Say(210, 140, 1, 2, "Get me out of here!");
  Say(210, 160, 1, 2, "Bring 'em on for more!");
  Say(210, 180, 1, 2, "See high scores first!");
  Say(210, 200, 1, 2, "Change speed options!");
  PaletteFadeIn(5);
}

// Reads keys until Enter or Esc, moving the arrow on the way. An extended
// key's leading 0 matches nothing; its scan code then acts (Up, Down).
void ReadMenuKeys() {
  for (;;) {
    G.LastKey = ReadKeyByte();
    if (G.LastKey == kScanUp) MenuUp();
    if (G.LastKey == kScanDown || G.LastKey == kKeySpace) MenuDown();
    if (G.LastKey == kKeyEnter || G.LastKey == kKeyEsc) return;
  }
}

// Re-initialises the per-game state and paints the first screen. The best
// score since start-up, the settings, the meanies and the chaser's position
// carry over.
void SetUpNewGame() {
  PaletteBlackout();
  G.LivesText = "6";
  G.Lives = 6;
  G.Score = 0;
  G.ScoreText = FormatWhole(G.Score, 2, 6);
  G.LevelBaseScore = 0;
  // Nothing is cleared on the new field: a game left while the capture that
  // passed 60 % was filling must not hand the new one a won level 1.
  G.PercentCleared = 0;
  G.Level = 1;
  G.LevelText = "1";
  G.MinefieldOn = G.MinefieldChosen;
  G.FieldLeft = 40;
  G.FieldTop = 33;
  G.FieldRight = 604;
  G.FieldBottom = 321;
  G.GameSpeed = static_cast<uint8_t>(G.ChosenGameSpeed);
  G.History1Count = 0;
  G.History2Count = 0;
  // A new game always starts at an ordinary level 1, even when the old one
  // was left during a bonus round. The round's bars had taken over the
  // meanies' coordinates and its countdown the level clock, so the meanies
  // get their start geometry back, as at every level after a bonus round.
  if (G.BonusRound != 0) {
    G.BonusRound = 0;
    G.BarsDrawn = 0;
    ResetMeanies();
  }
  SetUpPlayfield(G.FieldLeft, G.FieldTop, G.FieldRight, G.FieldBottom);
  DrawStatusBar();
  PutImage(G.ChaserX - 5, G.ChaserY - 5, ChaserImage, kPutXor);
}

}  // namespace

void GameOverMenu() {
  G.MenuItemY[1] = 153;
  G.MenuItemY[2] = 173;
  G.MenuItemY[3] = 193;
  G.MenuItemY[4] = 213;
  bool quitChosen = false;
  SetWriteMode(kCopyPut);
  PlayGameOverTones();

  for (;;) {
    DrawGameOverMenu();
    for (;;) {
      ReadMenuKeys();
      if (G.LastKey == kKeyEsc || G.MenuChoice == kQuitItem) quitChosen = true;
      // The entry is the best score since start-up, made against the table
      // as it stands in the file now.
      if (quitChosen || G.MenuChoice == kScoresItem) RecordTopScore();
      if (quitChosen) {
        SaveRecordedBestScore();
        PaletteBlackout();
        FarewellScreen();
      }
      if (G.MenuChoice == kScoresItem) break;  // shown, then a fresh menu
      if (G.MenuChoice == kOptionsItem) {
        G.OptionsFromGame = 1;
        SignIn();  // its panel restores the menu area; the arrow stays
        continue;
      }
      SetUpNewGame();
      return;
    }
    PaletteBlackout();
    ShowTopScores();  // not saved on this path
  }
}
