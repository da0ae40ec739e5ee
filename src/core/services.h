// Small services the game's parts share: the waits, tones, keys, random
// numbers, and the program's end.
#pragma once

#include <cstdint>

// "wait N": SpeedFactor x N milliseconds.
void ScaledWait(int ms);
// A plain wait of ms milliseconds, not scaled.
void PlainWait(int ms);
// The wait every idle tick and every marker step begins with.
void StepWait();
// Speaker on at hz until Silence(); these ignore SoundOff, callers decide.
void Tone(int hz);
void Silence();
// A sweep of short tones: `first` Hz, then every `step` Hz on (up or down)
// while the tone is still short of `limit`, each held for "wait `units`".
// The first tone always sounds. Ignores SoundOff, as Tone does.
void ToneSweep(int first, int limit, int step, int units);
bool KeyWaiting();
// Reads one key byte (an extended key gives 0, then its scan code).
uint8_t ReadKeyByte();
// Held while the game reads a line of text, however the reading ends.
class LineInputScope {
 public:
  LineInputScope();
  ~LineInputScope();
  LineInputScope(const LineInputScope&) = delete;
  LineInputScope& operator=(const LineInputScope&) = delete;
};
// Reads and drops every key waiting, each into LastKey.
void DiscardKeys();
// Uniform 0..n-1 from the platform generator; reseed from the time of day.
int Random(int n);
void Reseed();

// The program's end: fade out, pause, graphics off, exit status 0 (thrown
// as ProgramExit for main to return).
[[noreturn]] void ExitProgram();
