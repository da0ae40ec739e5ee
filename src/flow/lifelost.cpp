// Losing a life: the flash, the title plate or the mine explosions, the
// trail sunk back into the field, the lives count and the hand-over.
//
// Index:
//   ---- Trail store ----
//   ---- Title plate ----
//   ---- Demo message box ----
//   ---- Trail start and mines ----
//   ---- Lives field ----
//   ---- LoseLife ----
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/images.h"
#include "core/colours.h"
#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "display/probe.h"
#include "flow/flow.h"
#include "hazards/hazards.h"
#include "playfield/playfield.h"
#include "widgets/statusbar.h"
#include "widgets/widgets.h"

namespace {

// ---- Trail store ----

// Appends the marker's position as the next trail point. The store is sized
// far beyond any cut, but never written past its end.
void AppendMarkerToTrail() {
  if (G.TrailCount >= kTrailCapacity) return;
  G.TrailCount = static_cast<int16_t>(G.TrailCount + 1);
  G.TrailX[G.TrailCount] = G.PlayerX;
  G.TrailY[G.TrailCount] = G.PlayerY;
}

// ---- Title plate ----

// The plate covers a 76 x 37 rectangle at the hit point. Only the part of
// that rectangle on the screen is saved, and exactly that part goes back, so
// a plate near the right or bottom edge still leaves the screen as it was.
void ShowTitlePlate() {
  const int x1 = std::max<int>(G.HitX, 0);
  const int y1 = std::max<int>(G.HitY, 0);
  const int x2 = std::min<int>(G.HitX + 75, GetMaxX());
  const int y2 = std::min<int>(G.HitY + 36, GetMaxY());
  std::vector<uint8_t> saved;
  if (x1 <= x2 && y1 <= y2) {
    saved.resize(ImageSize(x1, y1, x2, y2));
    GetImage(x1, y1, x2, y2, saved.data());
  }

  // A plate that would reach past x = 639 is not drawn at all by PutImage;
  // one reaching below the bottom edge is cut.
  PutImage(G.HitX, G.HitY, TitlePlateImage, kPutCopy);

  if (G.SoundOff == 0) {
    ToneSweep(580, 60, -60, 40);  // 580 Hz down to 100
  } else {
    ScaledWait(400);
  }

  if (!saved.empty()) PutImage(x1, y1, saved.data(), kPutCopy);
}

// ---- Demo message box ----

// The box's face is 220 x 50 pixels, up and to the left of the hit point.
// Near an edge it is shifted, texts with it, so that the panel and the
// 5-pixel border the box saves lie wholly on the screen.
void ShowDemoHitBox() {
  constexpr int kFaceWidth = 220, kFaceHeight = 50, kBorder = 5;
  const int left =
      std::clamp(G.HitX - 180, kBorder, GetMaxX() - kBorder - kFaceWidth);
  const int top =
      std::clamp(G.HitY - 80, kBorder, GetMaxY() - kBorder - kFaceHeight);

  SetWriteMode(kCopyPut);
  OpenMessageBox(left, top, left + kFaceWidth, top + kFaceHeight, 1);
  DrawShadowText(left + 10, top + 10, 1, 14, kDefaultFont, 1,
                 "The meanies just got you.");
  DrawShadowText(left + 10, top + 20, 1, 14, kDefaultFont, 1,
                 "You lost a life.");
  DrawShadowText(left + 10, top + 40, 1, 14, kDefaultFont, 1,
                 "     Press Any Key");
  G.LastKey = ReadKeyByte();
  CloseMessageBox(left, top);
  SetWriteMode(kXorPut);
}

// ---- Trail start and mines ----

// Moves trail point 1 one marker step along the first segment, into the
// field, and XOR-draws that piece in light cyan. On the blue edge the first
// piece of trail shows light green (1 XOR 11); drawing it again takes it off,
// and the red redraw that follows then starts inside the field.
void ShortenTrailStart() {
  SetLineStyle(0, 0, 3);
  SetColor(kTrailStepColour);
  int x1 = G.TrailX[1], y1 = G.TrailY[1];
  // With no cut in progress the only point is the one just appended: there
  // is no first segment, so nothing is shortened (the square painted over
  // the marker afterwards covers this spot anyway).
  const int x2 = G.TrailCount >= 2 ? G.TrailX[2] : x1;
  const int y2 = G.TrailCount >= 2 ? G.TrailY[2] : y1;
  bool moved = false;
  int fromX = x1, fromY = y1;
  // Four separate tests, each on the values the ones before it left.
  if (y1 > y2) {
    fromX = x1;
    fromY = y1;
    y1 -= 3;
    moved = true;
  }
  if (y1 < y2) {
    fromX = x1;
    fromY = y1;
    y1 += 3;
    moved = true;
  }
  if (x1 > x2) {
    fromX = x1;
    fromY = y1;
    x1 -= 4;
    moved = true;
  }
  if (x1 < x2) {
    fromX = x1;
    fromY = y1;
    x1 += 4;
    moved = true;
  }
  if (moved) Line(fromX, fromY, x1, y1);
  G.TrailX[1] = static_cast<int16_t>(x1);
  G.TrailY[1] = static_cast<int16_t>(y1);
}

// Every mine close to the marker explodes, whatever caused the hit.
void ExplodeNearbyMines() {
  if (G.MinefieldOn == 0) return;
  const int count = std::clamp<int>(G.MineCount, 0, kMineCapacity);
  for (int k = 1; k <= count; ++k) {
    const int mx = G.MineX[k], my = G.MineY[k];
    // (0, 0) marks a mine that has already gone off; near the top-left
    // corner of the frame it would otherwise "explode" again and leave a
    // stray mine picture in the corner of the screen.
    if (mx == 0 && my == 0) continue;
    if (std::abs(G.PlayerX - (mx + 15)) >= 20) continue;
    if (std::abs(G.PlayerY - (my + 6)) >= 23) continue;

    PutImage(mx, my, MineImage, kPutXor);  // XOR again: the mine goes
    PutImage(mx - 25, my - 20, BlastImage, kPutXor);
    if (G.SoundOff == 0) {
      for (int v = 10; v >= 1; --v) {
        ScaledWait(40);
        Tone(10 * v + 30);  // sounds through the next wait
      }
    } else {
      ScaledWait(400);
    }
    PutImage(mx - 25, my - 20, BlastImage, kPutXor);  // the cloud goes
    G.MineX[k] = 0;
    G.MineY[k] = 0;
    Silence();
  }
}

// ---- Lives field ----

void DrawLivesTexts(int colour) {
  WriteStatusTextIn(kLivesLabel, colour, "LIVES :");
  WriteStatusTextIn(kLivesField, colour, G.LivesText);
}

void TakeLifeAway() {
  ClearStatusField(kLivesField);
  G.Lives = static_cast<int16_t>(G.Lives - 1);
  G.LivesText = std::to_string(G.Lives);
  if (G.Lives <= 2) {
    // Blue on the blue margin: only the black shadows show.
    for (int i = 0; i < 3; ++i) {
      ScaledWait(100);
      DrawLivesTexts(kBorderColour);
      ScaledWait(100);
      DrawLivesTexts(kLowLivesColour);
    }
  } else {
    WriteStatusText(kLivesField, G.LivesText);
  }
}

}  // namespace

// ---- LoseLife ----

void LoseLife() {
  AppendMarkerToTrail();
  if (G.HitX == 0) {
    G.HitX = G.PlayerX;
    G.HitY = G.PlayerY;
  }

  // Flash: the red field shows white, the blue ground red.
  SetPalette(4, 15);
  SetPalette(1, 4);
  ScaledWait(100);
  SetAllPalette(G.DefaultPalette);

  if (G.ZappedByMine == 0) ShowTitlePlate();
  if (G.DemoMode != 0) ShowDemoHitBox();

  EraseHazards();
  G.History1Count = 0;
  G.History2Count = 0;

  ShortenTrailStart();
  ExplodeNearbyMines();
  RedrawTrail(kFieldColour);  // the trail sinks back into the red field

  if (G.TrailSteps == 0) {
    // Not cutting: paint over the marker and the short trail pieces above
    // with the ground colour beside it.
    const int ground = ProbePixel(G.PlayerX + 5, G.PlayerY + 5);
    SetFillStyle(kSolidFill, ground);
    Bar(G.PlayerX - 4, G.PlayerY - 4, G.PlayerX + 4, G.PlayerY + 4);
  }

  // A hit in a bonus round costs no life.
  if (G.BonusRound == 0) TakeLifeAway();

  DiscardKeys();
  ResetMarker();

  // The game goes on while Lives is 0 or more: "0" shown is still playable.
  if (G.Lives < 0) {
    PaletteBlackout();
    GameOverMenu();
  }
}
