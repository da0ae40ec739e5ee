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
#include "platform/keycodes.h"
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
    if (G.LastKey == kKeyExtended) {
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
  ClearStatusField(kGameSpeedField);
  ClearStatusField(kMeanieSpeedField);
  WriteStatusText(kGameSpeedField, 2, G.GameSpeedText);
  WriteStatusText(kMeanieSpeedField, 2, G.MeanieSpeedText);
}

// ---- Test keys ----

// Kept as the original behaves: the developer's test keys stay in the game,
// for the one player name "qv", exactly so written.
bool TestKeysActive() { return G.PlayerName == "qv"; }

void TestNextLevel() {
  G.Level = static_cast<uint8_t>(G.Level + 1);  // 255 wraps to 0
  G.LevelText = std::to_string(G.Level);
  RewriteStatusField(kLevelField, 2, G.LevelText);
}

void TestExtraLife() {
  G.Lives = static_cast<int16_t>(G.Lives + 1);
  G.LivesText = std::to_string(G.Lives);
  RewriteStatusField(kLivesField, 2, G.LivesText);
}

}  // namespace

// ---- Key dispatch ----

void DispatchKey(uint8_t code, bool extended) {
  G.LastKey = code;
  // Every test reads LastKey afresh, as the loop does: an operation run by
  // an earlier test (the speed options read keys) may have changed it.
  if (extended) {
    if (G.LastKey == kAltEquals && TestKeysActive()) {
      TestNextLevel();
    } else if (G.LastKey == kAltMinus && TestKeysActive()) {
      G.MeanieSets = 0;  // nothing moves; the step wait grows by one unit
    } else if (G.LastKey == kAlt0 && TestKeysActive()) {
      TestExtraLife();
    } else if (G.LastKey == kAltS) {
      ToggleSound();
    } else if (G.LastKey == kAltF) {
      ChangeSpeeds();
    } else if (G.LastKey == kAltA) {
      ToggleMinefield();
    } else if (G.LastKey == kAltD) {
      ToggleMeanies();
    }
  }
  // Kept as the original behaves: codes are compared as numbers, plain or
  // extended alike, so "H" is Up and Alt-M (scan code 50) is the digit 2.
  switch (G.LastKey) {
    case kScanUp:
    case '8':  // keypad 8 with Num Lock on (or the digit row's 8)
      TurnTo(Direction::Up);
      break;
    case kScanDown:
    case '2':
      TurnTo(Direction::Down);
      break;
    case kScanRight:
    case '6':
      TurnTo(Direction::Right);
      break;
    case kScanLeft:
    case '4':
      TurnTo(Direction::Left);
      break;
    default:
      break;
  }
  if (G.LastKey == kKeyEsc) {
    PaletteBlackout();
    GameOverMenu();  // returns once a new game has been set up
    ResetMarker();
  }
}
