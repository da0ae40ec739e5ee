// The demo and instructions: explanation boxes between short scripted runs
// played by the game's own routines, ending with a bonus round.
//
// Index:
//   ---- Boxes, keys and arrows ----
//   ---- Script pieces ----
//   ---- RunDemo ----
#include <cstdint>
#include <initializer_list>
#include <string_view>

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

namespace {

// ---- Boxes, keys and arrows ----

struct BoxLine {
  int y;
  std::string_view text;
};

constexpr int kBoxColour = kBlue;     // blue boxes
constexpr int kTextColour = kYellow;  // yellow lines with a 1-pixel shadow
constexpr int kOnePixel = 2;          // line thickness drawn 1 pixel wide

void BoxText(int x, int y, std::string_view text) {
  DrawShadowText(x, y, 1, kTextColour, kDefaultFont, 1, text);
}

void WriteLines(int x, std::initializer_list<BoxLine> lines) {
  for (const BoxLine& line : lines) BoxText(x, line.y, line.text);
}

void OpenBox(int x1, int y1, int x2, int y2, int textX,
             std::initializer_list<BoxLine> lines) {
  OpenMessageBox(x1, y1, x2, y2, kBoxColour);
  WriteLines(textX, lines);
}

// One key byte: an extended key leaves its scan code waiting, which answers
// the next wait at once.
void ReadDemoKey() { G.LastKey = ReadKeyByte(); }

void ColourBar(int x1, int y1, int x2, int y2, int colour) {
  SetFillStyle(kSolidFill, colour);
  Bar(x1, y1, x2, y2);
}

void FreePointerArea() {
  G.DemoSaveUnder.clear();
  G.DemoSaveUnder.shrink_to_fit();
}

struct Spot {
  int x, y;
};

// Tips of the status-bar arrows: five pointing down at the bottom line
// (lives, level, game speed, meanie speed, cleared percentage), two up at
// the top line (high score, score). The shadows lie 2 pixels right and down.
constexpr Spot kDownArrows[5] = {
    {100, 317}, {180, 317}, {300, 317}, {500, 317}, {435, 317}};
constexpr Spot kUpArrows[2] = {{380, 40}, {560, 40}};

void DrawStatusArrows(int offset, bool randomColour) {
  for (const Spot& s : kDownArrows) {
    DrawVerticalArrow(s.x + offset, s.y + offset, randomColour ? Random(16) : 0,
                      0);
  }
  for (const Spot& s : kUpArrows) {
    DrawVerticalArrow(s.x + offset, s.y + offset, randomColour ? Random(16) : 0,
                      1);
  }
}

// ---- Script pieces ----

// A run of n steps: one RunMarker call per step, as the demo's RunMarker
// moves the marker at most one step a call.
void SetRun(int dx, int dy, int stopX, int stopY) {
  G.MoveDX = static_cast<int16_t>(dx);
  G.MoveDY = static_cast<int16_t>(dy);
  G.StopX = static_cast<int16_t>(stopX);
  G.StopY = static_cast<int16_t>(stopY);
}
void GoUp() { SetRun(0, -3, 0, 24); }
void GoDown() { SetRun(0, 3, 0, 330); }
void GoRight() { SetRun(4, 0, 616, 0); }
void GoLeft() { SetRun(-4, 0, 24, 0); }
void Steps(int n) {
  for (int i = 0; i < n; ++i) RunMarker();
}

// A box between runs: copy mode for the box, a key, then back to XOR for
// the next run.
void RunBox(int x1, int y1, int x2, int y2, int textX,
            std::initializer_list<BoxLine> lines, bool backToXor) {
  SetWriteMode(kCopyPut);
  OpenBox(x1, y1, x2, y2, textX, lines);
  ReadDemoKey();
  CloseMessageBox(x1, y1);
  if (backToXor) SetWriteMode(kXorPut);
}

// Meanie 1 as a line from (100, 150) to (300, 60), every end moving by v.
void PlaceFirstMeanie(int v) {
  G.SegAX[1] = 100;
  G.SegAY[1] = 150;
  G.SegBX[1] = 300;
  G.SegBY[1] = 60;
  G.MeanieVAX[1] = static_cast<int16_t>(v);
  G.MeanieVBX[1] = static_cast<int16_t>(v);
  G.MeanieVAY[1] = static_cast<int16_t>(v);
  G.MeanieVBY[1] = static_cast<int16_t>(v);
}

void StepMeaniesTimes(int n) {
  for (int i = 0; i < n; ++i) StepMeanies();
}

void FreshMeanies() {
  ResetMeanies();
  G.MeanieIndex = 1;
  G.History1Count = 0;
  G.History2Count = 0;
  G.MeanieColour = 0;
}

// The values the demo changes and gives back at its end.
struct KeptScore {
  double Score, LevelBaseScore, PercentCleared, HighScore;
  BoundedText<6> ScoreText, HighScoreText;
  BoundedText<2> PercentText, LivesText;
  uint8_t HighScoreLevel;
  int16_t Lives;
};

KeptScore KeepScore() {
  return {G.Score,          G.LevelBaseScore, G.PercentCleared, G.HighScore,
          G.ScoreText,      G.HighScoreText,  G.PercentText,    G.LivesText,
          G.HighScoreLevel, G.Lives};
}

void GiveBackScore(const KeptScore& k) {
  G.Score = k.Score;
  G.ScoreText = k.ScoreText;
  G.LevelBaseScore = k.LevelBaseScore;
  G.PercentCleared = k.PercentCleared;
  G.PercentText = k.PercentText;
  G.HighScore = k.HighScore;
  G.HighScoreText = k.HighScoreText;
  G.HighScoreLevel = k.HighScoreLevel;
  G.Lives = k.Lives;
  G.LivesText = k.LivesText;
}

void SetDemoValues() {
  G.GameSpeed = 10;
  G.GameSpeedText = "1";
  G.PlayerName = "DEMO";
  G.LivesText = "6";
  G.LevelText = "1";
  G.HighScoreText = "3000";
  G.MeanieSpeedText = "5";
  G.SpeedFactor = 1;
  G.MeanieSpeed = 5;
  G.SoundOff = 0;
  G.DemoMode = 1;
  G.DemoHit = 0;
}

// The first three boxes: the field, the keys, and the status bar with its
// blinking arrows.
void ExplainScreen() {
  // The marker has just left XOR mode in force, and a panel drawn in XOR
  // loses its black outlines, so its flood fills would run over the whole
  // screen: the box is drawn in copy mode like every other box.
  SetWriteMode(kCopyPut);
  OpenBox(100, 90, 550, 190, 105,
          {{100, "This is the game field. Before you got here the program"},
           {110, "checked how fast your computer was, and attempts to"},
           {120, "adjust the delays used.  You will get the opportunity"},
           {130, "to adjust and fine tune the speeds of your enemies and"},
           {140, "yourself.  See the help screen when you sign in."},
           {180, "                   Press Any Key"}});
  ReadDemoKey();

  ColourBar(100, 90, 550, 160, 1);  // "Press Any Key" below stays
  WriteLines(105, {{97, "           Some keys and what they will do."},
                   {110, "       'ESC' will stop game play at anytime"},
                   {120, "           'Alt S' will toggle the sound"},
                   {142, "           'Alt F' will allow speed changes"},
                   {152, "           'Alt D' toggle number of enemies"},
                   {162, "           'Alt A' toggle minefield option"}});
  ReadDemoKey();

  ColourBar(100, 90, 550, 170, 1);
  WriteLines(105,
             {{110, "   You start with six lives and you gain one for each"},
              {120, "   level you complete. The display shows your current"},
              {130, "   number of lives, the level your on, speed settings,"},
              {140, "   and scoring information.  The lives will flash when"},
              {150, "   you get below three left."}});
  DrawStatusArrows(2, false);  // black shadows, drawn once
  // Every blinking loop shows its body at least once, even when a key (the
  // second byte of an extended key) is already waiting.
  do {
    DrawStatusArrows(0, true);
    ScaledWait(10);
  } while (!KeyWaiting());
  // Red over the arrows on the field; the box itself is closed afterwards.
  ColourBar(90, 280, 575, 320, 4);
  ColourBar(350, 40, 573, 72, 4);
  ReadDemoKey();
  CloseMessageBox(100, 90);
}

void ExplainMeanies() {
  PlaceFirstMeanie(4);
  StepMeaniesTimes(15);
  // The box sits at the middle of the line the meanie has moved to.
  const int bx = (G.SegAX[1] + G.SegBX[1]) / 2;
  const int by = (G.SegAY[1] + G.SegBY[1]) / 2;
  SetWriteMode(kCopyPut);
  OpenBox(bx, by, bx + 250, by + 60, bx + 7,
          {{by + 10, " These are meanies.  They are"},
           {by + 20, " your enemies."},
           {by + 50, "        Press any key"}});
  SavePointerArea(bx + 30, by - 20);
  do {
    DrawArrow(bx + 31, by - 18, 0, 1);
    DrawArrow(bx + 30, by - 20, 1, 1);
    ScaledWait(200);
    if (!G.DemoSaveUnder.empty()) {
      PutImage(bx - 5, by - 35, G.DemoSaveUnder.data(), kPutCopy);
    }
    ScaledWait(200);
  } while (!KeyWaiting());
  FreePointerArea();  // before the box's own buffer
  ReadDemoKey();
  CloseMessageBox(bx, by);

  ResetMeanies();
  G.MeanieSets = 2;
  StepMeaniesTimes(19);
}

// A picture at (300, 150) with a box below and a green arrow blinking to the
// left of it; `wipe` is the red bar that takes the arrow off again.
void ExplainPicture(const uint8_t* picture, int boxBottom, int arrowY,
                    int wipeY1, int wipeX2,
                    std::initializer_list<BoxLine> lines) {
  PutImage(300, 150, picture, kPutXor);
  OpenBox(200, 180, 450, boxBottom, 206, lines);
  do {
    DrawArrow(291, arrowY + 2, 0, 0);
    DrawArrow(290, arrowY, 2, 0);
    ScaledWait(200);
    ColourBar(255, wipeY1, wipeX2, 169, 4);
    ScaledWait(200);
  } while (!KeyWaiting());
  ReadDemoKey();
  PutImage(300, 150, picture, kPutXor);  // the XOR takes it off
  CloseMessageBox(200, 180);
}

void ExplainMineAndChaser() {
  SetWriteMode(kXorPut);
  EraseHazards();
  SetWriteMode(kCopyPut);
  ExplainPicture(MineImage, 235, 157, 145, 291,
                 {{190, " This is a mine.  If you hit"},
                  {200, " this baby, your're french"},
                  {210, " toast."},
                  {222, "        Press any key"}});
  ExplainPicture(ChaserImage, 255, 155, 147, 292,
                 {{190, " I haven't named this little"},
                  {200, " guy, but he'll come out if"},
                  {210, " you take too long to complete"},
                  {220, " a level. He chases you unless"},
                  {230, " your're on the red area."},
                  {242, "        Press any key"}});
}

// The cuts and captures, from the marker's start at (320, 330).
void PlayRuns() {
  SetWriteMode(kXorPut);
  G.MeanieSets = 1;
  FreshMeanies();
  // Kept as the original behaves: the marker drawn at the start is still
  // there, so this XOR takes it off, and the first step of the first run
  // (which takes the marker off its old place) leaves that piece behind on
  // the bottom frame until the bonus screen.
  ResetMarker();
  PlaceFirstMeanie(3);

  GoUp();
  Steps(40);
  AddTrailCorner();
  GoRight();
  Steps(40);
  RunBox(50, 200, 300, 270, 55,
         {{210, "Move using the cursor keys, or"},
          {220, "you may use the keypad. If you"},
          {230, "reverse direction while on the"},
          {240, "red area, you get zapped."},
          {260, "        Press any key"}},
         true);

  // Only this run looks for meanies on the trail, before each of its first
  // 39 steps; a hit stops it, and the next run's first step shows the life
  // lost.
  GoRight();
  for (int i = 1; i <= 40; ++i) {
    if (i <= 39) CheckHits();
    if (G.DemoHit != 0) break;
    RunMarker();
  }
  // Kept as the original behaves: after a hit the reset marker has no step
  // left, so this run stands still and the corner below is stored at the
  // start point. Only two corners are ever stored: later cuts that turn are
  // closed as if straight from their start to their end.
  GoUp();
  Steps(50);
  AddTrailCorner();
  GoRight();
  Steps(75);
  RunBox(300, 120, 550, 190, 310,
         {{130, "Once you reach another border"},
          {140, "you fill that  shape  and are"},
          {150, "safe again until you get back"},
          {160, "out there."},
          {180, "        Press any key"}},
         true);

  GoUp();
  Steps(60);
  GoLeft();
  Steps(70);
  RunBox(300, 50, 550, 120, 310,
         {{60, " The meanies can't hurt you"},
          {70, " unless you are on  the red"},
          {80, " area. You are free to move"},
          {90, " around everywhere else."},
          {110, "     Press any key"}},
         true);

  GoDown();
  Steps(80);
  RunBox(200, 130, 450, 220, 210,
         {{140, "The object of the game is to"},
          {150, "cover the screen and get rid"},
          {160, "of the red area.  If you get"},
          {170, "50% of  the  screen covered,"},
          {180, "you will receive a bonus and"},
          {190, "move on to the next level."},
          {210, "        Press any key"}},
         true);

  GoUp();
  Steps(50);
  GoLeft();
  Steps(74);
  RunBox(200, 130, 450, 210, 210,
         {{140, "Obviously,  you must complete"},
          {150, "these tasks before losing all"},
          {160, "of your lives.  You will gain"},
          {170, "additional lives  as you  get"},
          {180, "through each level."},
          {200, "        Press any key"}},
         false);
}

void PlayBonusRound() {
  SetWriteMode(kXorPut);
  PaletteBlackout();
  SetupBonusBars();
  G.BonusRound = 1;
  // Kept as the original behaves: the new screen is built in XOR mode, so
  // the bonus gauge's yellow frame shows white on the blue.
  CompleteLevel();  // in the demo: straight to the fresh bonus screen
  GoUp();
  Steps(40);
  GoLeft();
  Steps(50);
  SetWriteMode(kCopyPut);
  OpenBox(200, 80, 450, 170, 210,
          {{90, "This is the bonus round. You"},
           {100, "are  in a race against time."},
           {110, "Getting  zapped here doesn't"},
           {120, "cost a life."},
           {160, "       Press any key"}});
  ReadDemoKey();
  CloseMessageBox(200, 80);
}

}  // namespace

// ---- RunDemo ----

void DrawVerticalArrow(int x, int y, int colour, int up) {
  const int d = up == 1 ? 1 : -1;
  SetLineStyle(0, 0, kOnePixel);
  SetColor(colour);
  MoveTo(x, y);
  LineTo(x - 10, y + 15 * d);
  LineTo(x - 4, y + 15 * d);
  LineTo(x - 4, y + 30 * d);
  LineTo(x + 4, y + 30 * d);
  LineTo(x + 4, y + 15 * d);
  LineTo(x + 10, y + 15 * d);
  LineTo(x, y);
  SetFillStyle(kSolidFill, colour);
  FloodFill(x + 2, y + 5 * d, colour);
}

void SavePointerArea(int x, int y) {
  FreePointerArea();
  const unsigned size = ImageSize(x - 35, y - 15, x + 36, y + 17);
  G.DemoSaveUnder.resize(size);
  GetImage(x - 35, y - 15, x + 36, y + 17, G.DemoSaveUnder.data());
}

void RunDemo() {
  const KeptScore kept = KeepScore();
  CalibrateSpeed();
  const uint8_t measured = G.SpeedFactor;
  SetDemoValues();

  SetUpPlayfield(G.FieldLeft, G.FieldTop, G.FieldRight, G.FieldBottom);
  DrawStatusBar();
  ResetMarker();

  ExplainScreen();
  ExplainMeanies();
  ExplainMineAndChaser();
  PlayRuns();
  PlayBonusRound();

  G.BonusRound = 0;
  G.Level = 1;
  G.DemoMode = 0;
  G.MeanieSets = 1;
  FreshMeanies();
  GiveBackScore(kept);
  G.SpeedFactor = measured;
  PaletteBlackout();
}
