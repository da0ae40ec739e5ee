// The game's start, the loop that drives every game of the run, and the
// dispatch of the keys read during play (what each key does is the game's:
// the Alt toggles and the test keys are in flow/playkeys.cpp).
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
#include "widgets/statusbar.h"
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
  NoteGameBegun();  // from here on, leaving keeps the best score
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

// ---- Key dispatch ----

void DispatchKey(uint8_t code, bool extended) {
  G.LastKey = code;
  // Every test reads LastKey afresh, as the loop does: an operation run by
  // an earlier test (the speed options read keys) may have changed it.
  if (extended) {
    if (G.LastKey == kAltEquals && TestKeysActive()) {
      TestNextLevel();
    } else if (G.LastKey == kAltMinus && TestKeysActive()) {
      TestStopMeanies();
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
