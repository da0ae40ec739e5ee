// The keys of play that change the game rather than steer the marker: the
// Alt toggles (sound, speeds, minefields, one or two meanies), each shown in
// a message over the frozen game, and the developer's test keys.
#include <string>

#include "core/services.h"
#include "core/state.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "frontend/frontend.h"
#include "hazards/hazards.h"
#include "widgets/statusbar.h"
#include "widgets/widgets.h"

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

}  // namespace

// ---- Message toggles ----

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
  WriteStatusText(kGameSpeedField, G.GameSpeedText);
  WriteStatusText(kMeanieSpeedField, G.MeanieSpeedText);
}

// ---- Test keys ----

// Kept as the original behaves: the developer's test keys stay in the game,
// for the one player name "qv", exactly so written.
bool TestKeysActive() { return G.PlayerName == "qv"; }

static TestKeyUses testKeysUsed;
const TestKeyUses& TestKeysUsed() { return testKeysUsed; }

void TestNextLevel() {
  ++testKeysUsed.nextLevel;
  G.Level = static_cast<uint8_t>(G.Level + 1);  // 255 wraps to 0
  G.LevelText = std::to_string(G.Level);
  RewriteStatusField(kLevelField, G.LevelText);
}

void TestStopMeanies() {
  ++testKeysUsed.stopMeanies;
  G.MeanieSets = 0;  // nothing moves; the step wait grows by one unit
}

void TestExtraLife() {
  ++testKeysUsed.extraLife;
  G.Lives = static_cast<int16_t>(G.Lives + 1);
  G.LivesText = std::to_string(G.Lives);
  RewriteStatusField(kLivesField, G.LivesText);
}
