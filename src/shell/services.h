// Small services the game's parts share: the scaled wait, tones, and keys.
#pragma once

#include <cstdint>

// "wait N": SpeedFactor x N milliseconds.
void ScaledWait(int ms);
// A plain wait of ms milliseconds, not scaled.
void PlainWait(int ms);
// Speaker on at hz until Silence(); these ignore SoundOff, callers decide.
void Tone(int hz);
void Silence();
bool KeyWaiting();
// Reads one key byte (an extended key gives 0, then its scan code).
uint8_t ReadKeyByte();
// Reads and drops every key waiting, each into LastKey.
void DiscardKeys();
// Uniform 0..n-1 from the platform generator; reseed from the time of day.
int Random(int n);
void Reseed();
