// Temporary stand-ins for operations whose real versions are still being
// written, so the program links at every step. Each is deleted from here in
// the same change that brings its real version; this file goes when empty.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "assets/images.h"
#include "display/draw.h"
#include "display/fader.h"
#include "flow/flow.h"
#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "hazards/hazards.h"
#include "platform/platform.h"
#include "playfield/playfield.h"
#include "shell/services.h"
#include "shell/shell.h"
#include "shell/state.h"

// ---- shell ----
GameState G;
void InitGameState() {}
void WriteGameState(std::ostream&) {}
void StartUp() { throw ProgramExit{0}; }
void ExitProgram() { throw ProgramExit{0}; }
void FarewellScreen() { throw ProgramExit{0}; }
void StartGame() { throw ProgramExit{0}; }
void GameLoop() { throw ProgramExit{0}; }
void TurnTo(Direction) {}
void StepWait() {}
void DispatchKey(uint8_t, bool) {}
void TitleMenu() { throw ProgramExit{0}; }
void TitleScreen() {}
void PlayTitleTune() {}
void DrawArrow(int, int, int, int) {}
void MenuUp() {}
void MenuDown() {}
void ScaledWait(int) {}
void PlainWait(int) {}
void Tone(int) {}
void Silence() {}
bool KeyWaiting() { return false; }
uint8_t ReadKeyByte() { return 0; }
void DiscardKeys() {}
int Random(int) { return 0; }
void Reseed() {}

// ---- display and assets ----
int ProbePixel(int, int) { return 0; }
void DrawShadowText(int, int, int, int, int, int, std::string_view) {}
void DrawPanel(int, int, int, int, int) {}
void FillBackground() {}
void OpenMessageBox(int, int, int, int, int) {}
void CloseMessageBox(int, int) {}
DacTable FadeWorking{};
DacTable FadeSaved{};
void InitFader() {}
void PaletteBlackout() {}
void PaletteFadeIn(int) {}
void PaletteFadeOut(int) {}
void WriteDac() {}
void ReadDac() {}
static const uint8_t kEmptyPicture[5] = {0, 0, 0, 0, 0};
const uint8_t* const SmileyImage = kEmptyPicture;
const uint8_t* const TitlePlateImage = kEmptyPicture;
const uint8_t* const MineImage = kEmptyPicture;
const uint8_t* const BlastImage = kEmptyPicture;
const uint8_t* const ChaserImage = kEmptyPicture;
const uint8_t BackgroundPattern[8] = {0x4C, 0x33, 0x4C, 0x33,
                                      0x4C, 0x33, 0x4C, 0x33};

// ---- playfield ----
void SetUpPlayfield(int, int, int, int) {}
void PlaceMines() {}
void RunMarker() {}
void ResetMarker() {}
void AddTrailStart() {}
void AddTrailCorner() {}
void RedrawTrail(int) {}
void CaptureArea() {}

// ---- hazards ----
void ResetMeanies() {}
void StepMeanies() {}
void CheckHits() {}
void EraseHazards() {}
void AdvanceChaserClock() {}
void StepChaser(int) {}
void CheckChaserCatch() {}
void SoundChaserAlarm() {}
void SetupBonusBars() {}
void StepBonusBars() {}

// ---- flow ----
void DrawStatusBar() {}
std::string FormatWhole(double, int, int) { return {}; }

// ---- frontend ----
void SignIn() {}
void ShowFieldError(int, int, std::string_view) {}
bool ParseFieldNumber(std::string_view, int*) { return false; }
void CalibrateSpeed() {}
int SpeedFactorFor(double) { return 1; }
void LoadTopScores() {}
void SaveTopScores() {}
void RecordTopScore() {}
void ShowTopScores() {}
void RunDemo() {}
void DrawVerticalArrow(int, int, int, int) {}
void SavePointerArea(int, int) {}
void TimerReset() {}
void TimerStart() {}
void TimerStop() {}
void TimerRead(int16_t&, int16_t&, int16_t&) {}
void TimerCalibrate() {}
void TimerContinue() {}
void TimerReport() {}
