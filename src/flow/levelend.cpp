// Level completion: the celebration screen with its bonus, the level and
// bonus-round schedule, the next screen, and the game's ending after level 40.
//
// Index:
//   ---- Wipe and smiley frame ----
//   ---- Celebration ----
//   ---- The game's ending ----
//   ---- Next screen ----
//   ---- CompleteLevel ----
#include <cmath>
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
#include "playfield/playfield.h"
#include "widgets/statusbar.h"
#include "widgets/widgets.h"

// ---- Wipe ----

void WipeScreen() {
  SetFillPattern(BackgroundPattern, kBlue);
  SetFillStyle(kUserFill, kBlue);
  // 35 strips of 10 rows from the bottom up, each overlapping the one below
  // by a row; the last one leaves the viewport at the whole screen.
  for (int i = 1; i <= 35; ++i) {
    SetViewPort(0, 350 - 10 * i, GetMaxX(), GetMaxY(), false);
    if (G.SoundOff == 0) Tone(4 * i);
    ScaledWait(20);  // the pause stays with sound off, only the tone goes
    Bar(0, 0, 650, 10);
    if (G.SoundOff == 0) Silence();
  }
}

namespace {

// Triplex at the given size, with the usual shadow.
void Say(int x, int y, int shadow, int colour, int size, std::string_view s) {
  DrawShadowText(x, y, shadow, colour, kTriplexFont, size, s);
}

int TextLength(std::string_view s) { return static_cast<int>(s.size()); }

// Every palette value in turn on one entry: the colour-cycling prompt. The
// key that ends it is left waiting unless `readKey`.
void CyclePaletteUntilKey(int entry, int pause, bool readKey) {
  while (!KeyWaiting()) {
    ScaledWait(pause);
    for (int v = 0; v <= 16; ++v) SetPalette(entry, v);
    ScaledWait(pause);
  }
  if (readKey) G.LastKey = ReadKeyByte();
}

// ---- Celebration ----

// The level bonus down both side margins of the panel, reading upwards:
// a black copy a little offset, then the yellow text.
void DrawSideTexts(std::string_view bonusText) {
  SetTextStyle(kTriplexFont, kVertDir, 1);
  SetColor(kBlack);
  OutTextXY(124, 102, bonusText);
  OutTextXY(523, 102, bonusText);
  SetColor(kYellow);
  OutTextXY(120, 100, bonusText);
  OutTextXY(520, 100, bonusText);
}

// An ordinary level was completed: the level bonus and one life.
void AwardLevelBonus(int mineBonus) {
  Say(190, 155, 2, 2, 2, "You have completed level " + G.LevelText.str());
  // One meanie set is worth 1000, two 3000. With none (a test key) there is
  // no level bonus, the mine bonus included, and the sides read "0 BONUS".
  int bonus = 0;
  if (G.MeanieSets == 1) bonus = 1000 + mineBonus;
  if (G.MeanieSets == 2) bonus = 3000 + mineBonus;
  G.Score += bonus;
  DrawSideTexts(std::to_string(bonus) + " BONUS");
  Say(240, 210, 2, 14, 2, "YOU GAINED A LIFE");
  G.Lives = static_cast<int16_t>(G.Lives + 1);
  G.LivesText = std::to_string(G.Lives);
}

// A bonus round was completed: its bonus replaces what the round's captures
// scored. No life is gained.
void AwardRoundBonus(int mineBonus) {
  const int bonusPoints =
      static_cast<int>(std::round(G.PercentCleared * 50)) + mineBonus;
  G.Score = G.LevelBaseScore + bonusPoints;
  Say(185, 150, 2, 14, 4, "YOUR BONUS: " + std::to_string(bonusPoints));
}

void PlayCheer() {
  if (G.SoundOff != 0) return;
  for (int i = 0; i < 3; ++i) {
    Tone(100);
    ScaledWait(100);
    Silence();
    ScaledWait(40);
    Tone(300);
    ScaledWait(100);
    Silence();
  }
}

// After every third level comes a bonus round at the same level; the round
// and the level before it each speed the game up from level 12 on, and the
// rounds after levels 12, 15 and 18 are played on a smaller field, which
// stays so for the rest of the game.
void ScheduleNextScreen() {
  if (G.Level == 3 * (G.Level / 3)) {
    if (G.GameSpeed > 2 && G.Level > 9)
      G.GameSpeed = static_cast<uint8_t>(G.GameSpeed - 1);
    if (G.BonusRound != 0) {
      G.BonusRound = 0;
    } else {
      if (G.Level >= 11 && G.Level <= 20) {
        G.FieldLeft = static_cast<int16_t>(G.FieldLeft + 8);
        G.FieldRight = static_cast<int16_t>(G.FieldRight - 8);
        G.FieldTop = static_cast<int16_t>(G.FieldTop + 6);
        G.FieldBottom = static_cast<int16_t>(G.FieldBottom - 6);
      }
      SetupBonusBars();
      G.BonusRound = 1;
    }
  }

  if (G.BonusRound == 0) {
    ResetMeanies();
    G.Level = static_cast<uint8_t>(G.Level + 1);
    G.LevelText = std::to_string(G.Level);
    Say(180, 185, 2, 13, 2,
        "Press any key to begin level " + G.LevelText.str());
  } else {
    Say(170, 180, 2, 13, 2, "Press any key for");
    Say(360, 180, 3, 10, 2, "BONUS ROUND");
  }
}

// ---- The game's ending ----

[[noreturn]] void EndTheGame() {
  Say(180, 170, 2, 2, 2, "You have completed the game");
  if (G.SoundOff == 0) ToneSweep(100, 700, 60, 60);  // 100 Hz up to 640
  Say(260, 210, 2, 9, 2, "Press any key");
  CyclePaletteUntilKey(9, 100, true);
  SetAllPalette(G.DefaultPalette);
  PaletteBlackout();
  // The best score is entered and saved as leaving from the game-over menu
  // does: the best run of all must not be the one the table never sees.
  RecordTopScore();
  SaveRecordedBestScore();
  FarewellScreen();
}

// ---- Next screen ----

// Builds the next screen with the screen blacked out; the demo comes
// straight here.
void BuildNextScreen() {
  if (G.Score > G.HighScore) {
    G.HighScoreLevel = G.Level;
    G.HighScore = G.Score;
  }
  G.ScoreText = FormatWhole(G.Score, 2, 6);
  G.HighScoreText = FormatWhole(G.HighScore, 2, 6);
  SetUpPlayfield(G.FieldLeft, G.FieldTop, G.FieldRight, G.FieldBottom);
  G.PercentCleared = 0;
  G.LevelBaseScore = G.Score;
  G.History1Count = 0;
  G.History2Count = 0;
  DrawStatusBar();
  G.ChaserX = 20;
  G.ChaserY = 15;
  PutImage(15, 10, ChaserImage, kPutXor);
  ResetMarker();
}

}  // namespace

// ---- CompleteLevel ----

void CompleteLevel() {
  static constexpr const char* kCheers[3] = {" GOOD JOB", " AWESOME",
                                             "GREAT WORK"};
  const std::string cheerText = kCheers[Random(3) % 3];

  if (G.DemoMode == 0) {
    SetWriteMode(kCopyPut);
    WipeScreen();
    DrawPanel(120, 80, 545, 250, 4);
    DrawSmileyFrame();
    Say(320 - 4 * TextLength(G.PlayerName), 120, 2, 14, 4, G.PlayerName);
    Say(310 - 8 * TextLength(cheerText), 80, 2, 14, 4, cheerText);

    if (G.Level == 40) EndTheGame();

    G.LevelText = std::to_string(G.Level);
    // 300 per level when this screen had mines. Kept exact beyond the
    // 16-bit range the levels a test key can reach would need.
    const int mineBonus = G.MinefieldOn != 0 ? 300 * G.Level : 0;
    if (G.BonusRound == 0) {
      AwardLevelBonus(mineBonus);
    } else {
      AwardRoundBonus(mineBonus);
    }
    PlayCheer();
    ScheduleNextScreen();
    G.MinefieldOn = G.MinefieldChosen;  // the choice applies from now on

    DiscardKeys();
    // The key that ends the prompt stays for the main loop: an arrow key
    // sets the marker moving on the new screen at once.
    CyclePaletteUntilKey(13, 200, false);
    SetAllPalette(G.DefaultPalette);
    PaletteBlackout();
  }

  BuildNextScreen();
}
