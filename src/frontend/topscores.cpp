// The high-score table: loading and saving "traxel.scr", entering the run's
// best score, and the table screen with its F1 reset.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "frontend/frontend.h"
#include "frontend/scorefile.h"
#include "platform/keycodes.h"
#include "widgets/widgets.h"

// ---- The table and its file ----

static TopScoreTable TableFromState() {
  TopScoreTable table;
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    table.Name[k] = G.HsName[k];
    table.Score[k] = G.HsScore[k];
    table.Level[k] = G.HsLevel[k];
  }
  return table;
}

static void TableToState(const TopScoreTable& table) {
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    G.HsName[k] = table.Name[k];
    G.HsScore[k] = table.Score[k];
    G.HsLevel[k] = table.Level[k];
  }
}

// The table as this game last read it from the file, so that a save can
// tell the entry it made from what other games saved meanwhile. Empty for a
// table made afresh (a reset), which a save writes as it is.
static std::optional<TopScoreTable> LoadedTable;

// Entries shown and reset; never more than the table holds.
static int EntryCount() {
  return std::min<int>(G.HighScoreCount, kHighScoreEntries);
}

void LoadTopScores() {
  TopScoreFound found = ReadTopScoreFile(kTopScoreFileName);
  if (!found.present) {
    // Written only if no other game has made the file meanwhile.
    LoadedTable = DefaultTopScoreTable();
    TableToState(*LoadedTable);
    SaveTopScores();
    found = ReadTopScoreFile(kTopScoreFileName);
  }
  // A file that cannot be read (or a default file that could not be
  // written) gives empty names and zeros throughout.
  LoadedTable = ParseTopScoreFile(found.bytes);
  TableToState(*LoadedTable);
}

void SaveTopScores() {
  // A save that fails is given up without a word; the table in memory is
  // not touched either way.
  SaveTopScoreFile(kTopScoreFileName, TableFromState(),
                   LoadedTable ? &*LoadedTable : nullptr);
}

void RecordTopScore() {
  LoadTopScores();
  TopScoreTable table = TableFromState();
  if (EnterTopScore(&table, G.PlayerName.view(), G.HighScore,
                    G.HighScoreLevel)) {
    TableToState(table);
  }
}

// ---- What leaving owes the table ----

// A game has begun in this run, and the best score the last save of the
// table kept (none yet).
static bool gameBegun = false;
static std::optional<double> keptBestScore;

void NoteGameBegun() { gameBegun = true; }

void ForgetGamesPlayed() {
  gameBegun = false;
  keptBestScore.reset();
}

void SaveRecordedBestScore() {
  SaveTopScores();
  keptBestScore = G.HighScore;
}

void SaveBestScoreOnLeaving() {
  if (!gameBegun || (keptBestScore && G.HighScore <= *keptBestScore)) return;
  RecordTopScore();
  SaveRecordedBestScore();
}

// ---- The table screen ----

// The score as a whole number, right-aligned in at least 2 characters and
// cut to 6: a seven-digit score shows its first six digits.
static std::string ScoreShown(double score) {
  char text[400];
  double whole = std::round(score);  // halves away from zero
  if (whole == 0) whole = 0;         // no "-0"
  std::snprintf(text, sizeof text, "%2.0f", whole);
  return std::string(text).substr(0, 6);
}

static std::string LevelShown(int level) {
  char text[8];
  std::snprintf(text, sizeof text, "%2d", level);
  return text;
}

void ShowTopScores() {
  FillBackground();
  DrawPanel(45, 10, 600, 60, 4);
  DrawShadowText(70, 70, 4, 15, kTriplexFont, 3,
                 "Name              Score             Level");
  // Kept as the original behaves: the second upright copy is placed at
  // x = 640, the screen's right edge; what lies beyond it is cut.
  SetTextStyle(kScriptFont, kVertDir, 5);
  OutTextXY(10, 110, "Press F1 to Reset Scores");
  OutTextXY(640, 110, "Press F1 to Reset Scores");
  for (int k = 1; k <= EntryCount(); ++k) {
    int y = 110 + 30 * (k - 1);
    DrawShadowText(70, y, 3, 15, kTriplexFont, 2, G.HsName[k].view());
    DrawShadowText(300, y, 3, 15, kTriplexFont, 2, ScoreShown(G.HsScore[k]));
    DrawShadowText(530, y, 3, 15, kTriplexFont, 2, LevelShown(G.HsLevel[k]));
  }
  DrawShadowText(120, 8, 3, 5, kTriplexFont, 5, "TRAXEL TOP SCORES");
  DrawShadowText(230, 340, 1, 3, kDefaultFont, 1, "Press Any Key To Exit");
  PaletteFadeIn(5);

  // The title takes a new colour every 200 ms and the exit prompt blinks.
  FlickerUntilKey(100, 5, 3, 14);
  SetAllPalette(G.DefaultPalette);

  G.LastKey = ReadKeyByte();
  PaletteBlackout();
  if (G.LastKey != kKeyExtended) return;
  G.LastKey = ReadKeyByte();  // the scan code of the extended key
  if (G.LastKey != kScanF1) return;

  // F1: reset and save at once, without showing the reset table.
  for (int k = 1; k <= EntryCount(); ++k) {
    G.HsName[k] = "NoName";
    G.HsScore[k] = 0;
    G.HsLevel[k] = 0;
  }
  LoadedTable.reset();  // the reset replaces whatever the file holds now
  SaveTopScores();
}
