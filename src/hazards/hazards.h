// The hazards: meanies with the guard points beside the trail, the chaser,
// and the bars of the bonus round.
#pragma once

// ---- Meanies and guard points (meanies.cpp) ----
void ResetMeanies();
void StepMeanies();
void CheckHits();
void EraseHazards();

// ---- Chaser (chaser.cpp) ----
void AdvanceChaserClock();     // once per meanie step
void StepChaser(int aimDraw);  // once per meanie; aimDraw 0..3
void CheckChaserCatch();       // the collision half of CheckHits
void SoundChaserAlarm();

// ---- Bonus round bars (bars.cpp) ----
void SetupBonusBars();
void StepBonusBars();
