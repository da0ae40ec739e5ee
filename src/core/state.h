// The one game-state record every part of the game reads and writes, with
// the unit or range of each field, and its start values.
//
// Widths are the game's own: int16_t for "int", uint8_t for byte and flag,
// double for real, BoundedText<n> for "text n". Arithmetic is done in int and
// stored back, so 16-bit and 8-bit wrap-around is defined behaviour.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/text.h"
#include "display/graph.h"

// The trail store: the start point, every corner, and the end points a
// capture (one) or a lost life (two) appends. Sized beyond the number of
// marker positions on the field so that every cut fits in order; the store
// functions still refuse to write past it.
constexpr int kTrailCapacity = 16384;
constexpr int kGuardCapacity = 375;  // guard records
constexpr int kMineCapacity = 36;
constexpr int kHighScoreEntries = 7;

// One meanie's afterimage ring: five parallel arrays, slots 0..15.
struct MeanieHistory {
  int16_t AX[16];      // end A x, pixels
  int16_t BX[16];      // end B x
  int16_t AY[16];      // end A y
  int16_t BY[16];      // end B y
  int16_t Colour[16];  // colour number 1..15
};

// Three guard points laid beside the trail.
struct GuardRecord {
  int16_t X1, Y1, X2, Y2, X3, Y3;  // pixels
};

struct GameState {
  // ---- Marker and cut ----
  int16_t PlayerX = 320, PlayerY = 330;  // head of the marker, pixels
  int16_t PrevX = 316, PrevY = 330;      // tail: position before the last step
  int16_t MoveDX = 0, MoveDY = 0;        // step: (+-4, 0), (0, +-3) or (0, 0)
  int16_t StopX = 0, StopY = 0;          // where the run stops (0: never)
  int16_t AheadColour = 0;  // colour ahead at the last step; 4 = cutting
  int16_t TrailSteps = 0;   // steps across red in the current cut
  int16_t TrailCount = 0;   // trail points stored
  OneBased<int16_t, kTrailCapacity> TrailX{}, TrailY{};  // start, corners, end
  uint8_t Zapped = 0;          // flag: hit, acted on at the next marker step
  uint8_t ZappedByMine = 0;    // flag: the hit was a mine
  int16_t HitX = 0, HitY = 0;  // hit point; HitX = 0: none recorded

  // ---- Field and mines ----
  int16_t FieldLeft = 40, FieldRight = 604;  // red field, inclusive, pixels
  int16_t FieldTop = 33, FieldBottom = 321;
  uint8_t MinefieldOn = 0;      // flag: this screen has mines
  uint8_t MinefieldChosen = 0;  // flag: minefield option for the next screen
  int16_t MineCount = 0;        // 0..36 mines on this screen
  OneBased<int16_t, kMineCapacity> MineX{},
      MineY{};  // picture corner; 0,0: gone

  // ---- Meanies, guard points and bonus bars ----
  uint8_t MeanieSets = 1;   // meanies in play: 1 or 2 (0 via a test key)
  uint8_t MeanieIndex = 0;  // meanie being moved
  uint8_t MeanieSpeed = 0;  // meanie-speed option, at least 6 after sign-in
  OneBased<int16_t, 6> SegAX{}, SegBX{}, SegAY{}, SegBY{};  // ends, pixels
  OneBased<int16_t, 2> MeanieVAX{}, MeanieVBX{}, MeanieVAY{}, MeanieVBY{};
  OneBased<int16_t, 6> BarVX{}, BarVY{};  // bonus bar velocities, pixels/step
  MeanieHistory MeanieHistory1{}, MeanieHistory2{};  // afterimage rings
  int16_t History1Count = 0, History2Count = 0;      // filled slots, 0..15
  int16_t MeanieColour = 0;  // colour of the line drawn this step, 1..15
  OneBased<GuardRecord, kGuardCapacity> GuardPoints{};
  int16_t GuardCount = 0;  // records in use
  int16_t GuardNext = 5;   // TrailSteps value at which the next record is taken
  uint8_t BarsDrawn = 0;   // flag: the bonus bars are on the screen

  // ---- Chaser ----
  int16_t ChaserX = 20, ChaserY = 15;  // centre of the sprite, pixels
  int16_t ChaserDX = 0, ChaserDY = 0;  // step: +-3, +-2
  int16_t LevelClock = 0;  // ordinary level: step count; bonus: countdown

  // ---- Level, lives and score ----
  uint8_t Level = 1;           // current level
  int16_t Lives = 6;           // lives in reserve
  uint8_t BonusRound = 0;      // flag: this level is a bonus round
  double PercentCleared = 0;   // whole number, percent
  double Score = 0;            // points
  double LevelBaseScore = 0;   // score when this level began
  double HighScore = 0;        // best score since the program started
  uint8_t HighScoreLevel = 1;  // level at which HighScore was last raised

  // ---- Settings and sign-in ----
  BoundedText<30> PlayerName{};
  uint8_t GameSpeed = 0;        // base of the per-step wait
  int16_t ChosenGameSpeed = 0;  // GameSpeed as chosen at sign-in
  uint8_t SpeedFactor = 1;      // multiplies every scaled wait
  uint8_t Calibrated = 0;       // flag: the speed calibration has run
  uint8_t OptionsFromGame = 0;  // flag: sign-in shows only the speed panel
  uint8_t SoundOff = 0;         // flag: sound effects off
  int16_t CalibSeconds = 0, CalibMilli = 0, CalibMicro = 0;  // last measure

  // ---- Texts shown in the status bar ----
  BoundedText<2> LivesText{"6"};
  BoundedText<2> LevelText{"1"};
  BoundedText<6> ScoreText{"0"};
  BoundedText<6> HighScoreText{"0"};
  BoundedText<2> PercentText{"0"};
  BoundedText<2> GameSpeedText{"0"};
  BoundedText<2> MeanieSpeedText{"0"};

  // ---- Menus, keys and screen services ----
  int16_t MenuChoice = 0;  // selected item 1..4 of the menu on the screen
  int16_t ArrowX = 0;      // x of the arrow tip: 185 title, 205 game over
  OneBased<int16_t, 4> MenuItemY{0, 213, 233, 253, 273};  // arrow tip y
  uint8_t LastKey = 0;             // last key code: character or scan code
  BoundedText<20> MessageText{};   // variable part of an in-game message
  uint8_t DemoMode = 0;            // flag: the demo is running
  uint8_t DemoHit = 0;             // flag: the demo's marker has been hit
  PaletteRecord DefaultPalette{};  // restored after every palette effect
  // The message box's save-under buffer belongs to the widgets (the dump
  // asks them for it); the demo keeps its pointer's own here.
  std::vector<uint8_t> DemoSaveUnder{};  // picture buffer; empty: none held

  // ---- High-score table ----
  OneBased<BoundedText<15>, kHighScoreEntries> HsName{};
  OneBased<double, kHighScoreEntries> HsScore{};
  OneBased<uint8_t, kHighScoreEntries> HsLevel{};
  uint8_t HighScoreCount = 7;  // entries shown and reset
};

// The one record. Its initialisers are the values the program is loaded
// with, and the only place those values are written down.
extern GameState G;

// Gives the fields it resets their load-time values again (the head of the
// marker, the chaser, the lives and the status texts keep theirs), and
// reseeds the random numbers from the time of day.
void InitGameState();

// Writes every field as `Name=value` lines (arrays as `Name[i]=value`,
// texts as stored, reals as whole numbers). Used by the headless `state`.
void WriteGameState(std::ostream& out);

// The message box's save-under buffer as the dump writes it: whether one is
// held, and the size of the last one asked for, bytes.
struct SaveUnderNote {
  bool held = false;
  unsigned size = 0;
};
// The buffer belongs to the widgets, above this record: the program hands
// the dump the function that reports it (as it hands the platform
// WriteGameState). Until then, or after nullptr, the dump writes 0 and 0.
void SetSaveUnderReport(SaveUnderNote (*report)());
