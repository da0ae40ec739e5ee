// The game's start, the loop that drives every game of the run, and the
// dispatch of the keys read during play.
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
#include "shell/shell.h"
#include "widgets/widgets.h"

// ---- Start and loop ----

void StartGame() {
  PaletteBlackout();
  ResetMeanies();
  SignIn();  // OptionsFromGame is 0 here: the full form
  if (G.Calibrated == 0) CalibrateSpeed();
  SetUpPlayfield(G.FieldLeft, G.FieldTop, G.FieldRight, G.FieldBottom);
  DrawStatusBar();
  ResetMarker();
  PutImage(G.ChaserX - 5, G.ChaserY - 5, ChaserImage, kPutXor);
  GameLoop();
}

void GameLoop() {
  for (;;) {
    if (!KeyWaiting()) {
      // An idle tick: the hazards move, nothing else. A hit they flag is
      // acted on at the marker's next step.
      StepWait();
      if (G.BonusRound != 0) {
        StepBonusBars();
      } else {
        StepMeanies();
      }
      continue;
    }
    G.LastKey = ReadKeyByte();
    bool extended = false;
    if (G.LastKey == 0) {
      G.LastKey = ReadKeyByte();
      extended = true;
    }
    DispatchKey(G.LastKey, extended);
  }
}

// ---- Message toggles ----
namespace {

struct MessageLine {
  int x, y;
  std::string text;
};

// A message over the frozen game: copy mode, a raised blue box, white
// lines in the 8 x 8 font, the wait, the screen put back, XOR again.
void ShowToggleMessage(int x1, int y1, int x2, int y2, const MessageLine* lines,
                       int count, int waitUnits) {
  SetWriteMode(kCopyPut);
  OpenMessageBox(x1, y1, x2, y2, 1);
  for (int i = 0; i < count; ++i) {
    DrawShadowText(lines[i].x, lines[i].y, 2, 15, kScriptFont, 5,
                   lines[i].text);
  }
  ScaledWait(waitUnits);
  CloseMessageBox(x1, y1);
  SetWriteMode(kXorPut);
}

void ToggleSound() {
  if (G.SoundOff == 1) {
    G.SoundOff = 0;
    G.MessageText = "ON";
  } else {
    G.SoundOff = 1;
    G.MessageText = "OFF";
  }
  const MessageLine lines[] = {{280, 149, "SOUND IS " + G.MessageText.str()}};
  ShowToggleMessage(270, 145, 380, 160, lines, 1, 800);
}

void ToggleMinefield() {
  if (G.MinefieldChosen == 1) {
    G.MinefieldChosen = 0;
    G.MessageText = "OFF";
  } else {
    G.MinefieldChosen = 1;
    G.MessageText = "ON";
  }
  // The mines of this screen stay; the choice applies from the next one.
  const MessageLine lines[] = {
      {240, 149, "     MINEFIELDS " + G.MessageText.str()},
      {240, 159, "TAKES EFFECT NEXT SCREEN"}};
  ShowToggleMessage(230, 145, 440, 169, lines, 2, 1000);
}

void ToggleMeanies() {
  if (G.MeanieSets == 1) {
    G.MeanieSets = 2;
    G.MessageText = "2 MEANIES ACTIVE";
  } else {
    // From two meanies (or none, after the test key) back to one: the
    // afterimages go and the meanies start over, which in a bonus round
    // also ends the countdown.
    EraseHazards();
    G.MeanieSets = 1;
    ResetMeanies();
    G.MeanieIndex = 1;
    G.History1Count = 0;
    G.History2Count = 0;
    G.MeanieColour = 0;
    G.MessageText = "1 MEANIE ACTIVE";
  }
  const MessageLine lines[] = {{280, 149, G.MessageText.str()}};
  ShowToggleMessage(270, 145, 415, 160, lines, 1, 1000);
}

void ChangeSpeeds() {
  G.OptionsFromGame = 1;
  SignIn();
  // The two speed numbers of the status bar, redrawn. The write mode is
  // left alone: the next hazard step sets XOR before it draws.
  SetFillStyle(kSolidFill, 1);
  Bar(300, 340, 317, 348);
  Bar(435, 340, 452, 348);
  DrawShadowText(300, 340, 1, 2, kScriptFont, 8, G.GameSpeedText);
  DrawShadowText(435, 340, 1, 2, kScriptFont, 8, G.MeanieSpeedText);
}

// ---- Test keys ----

// Kept as the original behaves: the developer's test keys stay in the game,
// for the one player name "qv", exactly so written.
bool TestKeysActive() { return G.PlayerName == "qv"; }

void TestNextLevel() {
  G.Level = static_cast<uint8_t>(G.Level + 1);  // 255 wraps to 0
  G.LevelText = std::to_string(G.Level);
  SetFillStyle(kSolidFill, 1);
  Bar(177, 338, 195, 348);
  DrawShadowText(180, 340, 1, 2, kScriptFont, 8, G.LevelText);
}

void TestExtraLife() {
  G.Lives = static_cast<int16_t>(G.Lives + 1);
  G.LivesText = std::to_string(G.Lives);
  SetFillStyle(kSolidFill, 1);
  Bar(97, 338, 115, 348);
  DrawShadowText(100, 340, 1, 2, kScriptFont, 8, G.LivesText);
}

}  // namespace

// ---- Key dispatch ----

void DispatchKey(uint8_t code, bool extended) {
  G.LastKey = code;
  // Every test reads LastKey afresh, as the loop does: an operation run by
  // an earlier test (the speed options read keys) may have changed it.
  if (extended) {
    if (G.LastKey == 131 && TestKeysActive()) {
      TestNextLevel();
    } else if (G.LastKey == 130 && TestKeysActive()) {
      G.MeanieSets = 0;  // nothing moves; the step wait grows by one unit
    } else if (G.LastKey == 129 && TestKeysActive()) {
      TestExtraLife();
    } else if (G.LastKey == 31) {
      ToggleSound();
    } else if (G.LastKey == 33) {
      ChangeSpeeds();
    } else if (G.LastKey == 30) {
      ToggleMinefield();
    } else if (G.LastKey == 32) {
      ToggleMeanies();
    }
  }
  // Kept as the original behaves: codes are compared as numbers, plain or
  // extended alike, so "H" is Up and Alt-M (scan code 50) is the digit 2.
  switch (G.LastKey) {
    case 72:
    case 56:
      TurnTo(Direction::Up);
      break;
    case 80:
    case 50:
      TurnTo(Direction::Down);
      break;
    case 77:
    case 54:
      TurnTo(Direction::Right);
      break;
    case 75:
    case 52:
      TurnTo(Direction::Left);
      break;
    default:
      break;
  }
  if (G.LastKey == 27) {
    PaletteBlackout();
    GameOverMenu();  // returns once a new game has been set up
    ResetMarker();
  }
}
