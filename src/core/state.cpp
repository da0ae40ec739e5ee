// The game-state record itself, the start values InitGameState gives it, and
// the `Name=value` dump the headless `state` command writes.
//
// Dump scheme (one line per value, names exactly as in the record):
// - plain fields: `Name=value`; bytes and flags as numbers, reals as whole
//   numbers ("%.0f"), texts as stored (no quotes, nothing escaped);
// - arrays numbered from 1: `Name[i]=value`, i = 1..N (MenuItemY, SegAX ...,
//   MineX/MineY all 36 entries, the high-score table all 7 entries);
// - the afterimage rings, numbered from 0: `MeanieHistory1.AX[0]=...` up to
//   `MeanieHistory2.Colour[15]=...`;
// - the trail store only up to TrailCount and the guard records only up to
//   GuardCount (both stores are large and the rest is stale), the guard
//   points as `GuardPoints[i].X1=...` ... `GuardPoints[i].Y3=...`;
// - the palette record as `DefaultPalette.size` and
//   `DefaultPalette.colors[0..15]` (numbered from 0, as the library does);
// - the save-under buffers as 1 when a buffer is held, 0 when not.
#include "core/state.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/services.h"

GameState G;

// ---- Start values ----

void InitGameState() {
  // The record as the program is loaded: the start values, kept once, in the
  // record's own initialisers.
  static const GameState kLoaded{};
  G.History1Count = kLoaded.History1Count;
  G.History2Count = kLoaded.History2Count;
  G.MeanieColour = kLoaded.MeanieColour;
  G.TrailSteps = kLoaded.TrailSteps;
  G.TrailCount = kLoaded.TrailCount;
  G.Zapped = kLoaded.Zapped;
  // The tail follows the head wherever the head stands now.
  G.PrevX = static_cast<int16_t>(G.PlayerX - 4);
  G.PrevY = G.PlayerY;
  G.Level = kLoaded.Level;
  G.HighScoreLevel = kLoaded.HighScoreLevel;
  G.HighScore = kLoaded.HighScore;
  G.LevelBaseScore = kLoaded.LevelBaseScore;
  G.PercentCleared = kLoaded.PercentCleared;
  G.GuardCount = kLoaded.GuardCount;
  G.GuardNext = kLoaded.GuardNext;
  G.SpeedFactor = kLoaded.SpeedFactor;
  G.MeanieSets = kLoaded.MeanieSets;
  G.ZappedByMine = kLoaded.ZappedByMine;
  G.HitX = kLoaded.HitX;
  G.HitY = kLoaded.HitY;
  G.HighScoreCount = kLoaded.HighScoreCount;
  G.ChaserDY = kLoaded.ChaserDY;
  G.ChaserDX = kLoaded.ChaserDX;
  G.FieldLeft = kLoaded.FieldLeft;
  G.FieldRight = kLoaded.FieldRight;
  G.FieldTop = kLoaded.FieldTop;
  G.FieldBottom = kLoaded.FieldBottom;
  G.BonusRound = kLoaded.BonusRound;
  G.DemoMode = kLoaded.DemoMode;
  G.Calibrated = kLoaded.Calibrated;
  G.MinefieldOn = kLoaded.MinefieldOn;
  G.MinefieldChosen = kLoaded.MinefieldChosen;
  G.OptionsFromGame = kLoaded.OptionsFromGame;
  G.SoundOff = kLoaded.SoundOff;
  Reseed();
  G.MenuItemY = kLoaded.MenuItemY;
}

// ---- The dump ----

namespace {

SaveUnderNote (*SaveUnderReport)() = nullptr;

void Put(std::ostream& out, std::string_view name, long value) {
  out << name << '=' << value << '\n';
}

void PutReal(std::ostream& out, std::string_view name, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  out << name << '=' << text << '\n';
}

void PutText(std::ostream& out, std::string_view name, std::string_view text) {
  out << name << '=' << text << '\n';
}

std::string Indexed(std::string_view name, int i) {
  return std::string(name) + '[' + std::to_string(i) + ']';
}

// Entries first..last of an array, each `Name[i]=value`.
template <class Array>
void PutArray(std::ostream& out, std::string_view name, const Array& a,
              int first, int last) {
  for (int i = first; i <= last; ++i) Put(out, Indexed(name, i), a[i]);
}

void PutHistory(std::ostream& out, std::string_view name,
                const MeanieHistory& h) {
  const std::string base(name);
  PutArray(out, base + ".AX", h.AX, 0, 15);
  PutArray(out, base + ".BX", h.BX, 0, 15);
  PutArray(out, base + ".AY", h.AY, 0, 15);
  PutArray(out, base + ".BY", h.BY, 0, 15);
  PutArray(out, base + ".Colour", h.Colour, 0, 15);
}

}  // namespace

void SetSaveUnderReport(SaveUnderNote (*report)()) { SaveUnderReport = report; }

void WriteGameState(std::ostream& out) {
  // Marker and cut.
  Put(out, "PlayerX", G.PlayerX);
  Put(out, "PlayerY", G.PlayerY);
  Put(out, "PrevX", G.PrevX);
  Put(out, "PrevY", G.PrevY);
  Put(out, "MoveDX", G.MoveDX);
  Put(out, "MoveDY", G.MoveDY);
  Put(out, "StopX", G.StopX);
  Put(out, "StopY", G.StopY);
  Put(out, "AheadColour", G.AheadColour);
  Put(out, "TrailSteps", G.TrailSteps);
  Put(out, "TrailCount", G.TrailCount);
  const int trail = std::clamp<int>(G.TrailCount, 0, kTrailCapacity);
  PutArray(out, "TrailX", G.TrailX, 1, trail);
  PutArray(out, "TrailY", G.TrailY, 1, trail);
  Put(out, "Zapped", G.Zapped);
  Put(out, "ZappedByMine", G.ZappedByMine);
  Put(out, "HitX", G.HitX);
  Put(out, "HitY", G.HitY);

  // Field and mines.
  Put(out, "FieldLeft", G.FieldLeft);
  Put(out, "FieldRight", G.FieldRight);
  Put(out, "FieldTop", G.FieldTop);
  Put(out, "FieldBottom", G.FieldBottom);
  Put(out, "MinefieldOn", G.MinefieldOn);
  Put(out, "MinefieldChosen", G.MinefieldChosen);
  Put(out, "MineCount", G.MineCount);
  PutArray(out, "MineX", G.MineX, 1, kMineCapacity);
  PutArray(out, "MineY", G.MineY, 1, kMineCapacity);

  // Meanies, guard points and bonus bars.
  Put(out, "MeanieSets", G.MeanieSets);
  Put(out, "MeanieIndex", G.MeanieIndex);
  Put(out, "MeanieSpeed", G.MeanieSpeed);
  PutArray(out, "SegAX", G.SegAX, 1, 6);
  PutArray(out, "SegBX", G.SegBX, 1, 6);
  PutArray(out, "SegAY", G.SegAY, 1, 6);
  PutArray(out, "SegBY", G.SegBY, 1, 6);
  PutArray(out, "MeanieVAX", G.MeanieVAX, 1, 2);
  PutArray(out, "MeanieVBX", G.MeanieVBX, 1, 2);
  PutArray(out, "MeanieVAY", G.MeanieVAY, 1, 2);
  PutArray(out, "MeanieVBY", G.MeanieVBY, 1, 2);
  PutArray(out, "BarVX", G.BarVX, 1, 6);
  PutArray(out, "BarVY", G.BarVY, 1, 6);
  PutHistory(out, "MeanieHistory1", G.MeanieHistory1);
  PutHistory(out, "MeanieHistory2", G.MeanieHistory2);
  Put(out, "History1Count", G.History1Count);
  Put(out, "History2Count", G.History2Count);
  Put(out, "MeanieColour", G.MeanieColour);
  const int guards = std::clamp<int>(G.GuardCount, 0, kGuardCapacity);
  for (int i = 1; i <= guards; ++i) {
    const GuardRecord& g = G.GuardPoints[i];
    const std::string base = Indexed("GuardPoints", i);
    Put(out, base + ".X1", g.X1);
    Put(out, base + ".Y1", g.Y1);
    Put(out, base + ".X2", g.X2);
    Put(out, base + ".Y2", g.Y2);
    Put(out, base + ".X3", g.X3);
    Put(out, base + ".Y3", g.Y3);
  }
  Put(out, "GuardCount", G.GuardCount);
  Put(out, "GuardNext", G.GuardNext);
  Put(out, "BarsDrawn", G.BarsDrawn);

  // Chaser.
  Put(out, "ChaserX", G.ChaserX);
  Put(out, "ChaserY", G.ChaserY);
  Put(out, "ChaserDX", G.ChaserDX);
  Put(out, "ChaserDY", G.ChaserDY);
  Put(out, "LevelClock", G.LevelClock);

  // Level, lives and score.
  Put(out, "Level", G.Level);
  Put(out, "Lives", G.Lives);
  Put(out, "BonusRound", G.BonusRound);
  PutReal(out, "PercentCleared", G.PercentCleared);
  PutReal(out, "Score", G.Score);
  PutReal(out, "LevelBaseScore", G.LevelBaseScore);
  PutReal(out, "HighScore", G.HighScore);
  Put(out, "HighScoreLevel", G.HighScoreLevel);

  // Settings and sign-in.
  PutText(out, "PlayerName", G.PlayerName);
  Put(out, "GameSpeed", G.GameSpeed);
  Put(out, "ChosenGameSpeed", G.ChosenGameSpeed);
  Put(out, "SpeedFactor", G.SpeedFactor);
  Put(out, "Calibrated", G.Calibrated);
  Put(out, "OptionsFromGame", G.OptionsFromGame);
  Put(out, "SoundOff", G.SoundOff);
  Put(out, "CalibSeconds", G.CalibSeconds);
  Put(out, "CalibMilli", G.CalibMilli);
  Put(out, "CalibMicro", G.CalibMicro);

  // Status texts.
  PutText(out, "LivesText", G.LivesText);
  PutText(out, "LevelText", G.LevelText);
  PutText(out, "ScoreText", G.ScoreText);
  PutText(out, "HighScoreText", G.HighScoreText);
  PutText(out, "PercentText", G.PercentText);
  PutText(out, "GameSpeedText", G.GameSpeedText);
  PutText(out, "MeanieSpeedText", G.MeanieSpeedText);

  // Menus, keys and screen services.
  Put(out, "MenuChoice", G.MenuChoice);
  Put(out, "ArrowX", G.ArrowX);
  PutArray(out, "MenuItemY", G.MenuItemY, 1, 4);
  Put(out, "LastKey", G.LastKey);
  PutText(out, "MessageText", G.MessageText);
  Put(out, "DemoMode", G.DemoMode);
  Put(out, "DemoHit", G.DemoHit);
  Put(out, "DefaultPalette.size", G.DefaultPalette.size);
  PutArray(out, "DefaultPalette.colors", G.DefaultPalette.colors, 0, 15);
  const SaveUnderNote saveUnder =
      SaveUnderReport != nullptr ? SaveUnderReport() : SaveUnderNote{};
  Put(out, "SaveUnder", saveUnder.held);
  Put(out, "SaveSize", saveUnder.size);
  Put(out, "DemoSaveUnder", !G.DemoSaveUnder.empty());

  // High-score table.
  for (int i = 1; i <= kHighScoreEntries; ++i) {
    PutText(out, Indexed("HsName", i), G.HsName[i]);
  }
  for (int i = 1; i <= kHighScoreEntries; ++i) {
    PutReal(out, Indexed("HsScore", i), G.HsScore[i]);
  }
  PutArray(out, "HsLevel", G.HsLevel, 1, kHighScoreEntries);
  Put(out, "HighScoreCount", G.HighScoreCount);
}
