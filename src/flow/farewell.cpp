// The farewell screen the game is left through, from the game-over menu and
// after the last level.
#include "core/services.h"
#include "display/fader.h"
#include "display/graph.h"
#include "flow/flow.h"
#include "widgets/widgets.h"

void FarewellScreen() {
  // The caller has blacked the screen out; it is drawn unseen.
  FillBackground();
  DrawPanel(100, 50, 550, 150, 4);
  SetFillStyle(kSolidFill, kBlack);
  Bar(0, 335, 650, 350);
  DrawShadowText(168, 86, 4, 2, kTriplexFont, 6, "T R A X E L");
  DrawShadowText(230, 338, 1, 2, kScriptFont, 5, "Press Any Key To Exit");
  PaletteFadeIn(5);
  // The green texts flicker through random colours until a key is pressed;
  // the key stays in the buffer.
  FlickerUntilKey(50, 2, -1, 0);
  ExitProgram();
}
