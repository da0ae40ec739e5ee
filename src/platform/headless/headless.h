// The headless backend: virtual time, scripted keystrokes, file outputs.
// Used by `traxel --headless SCRIPT` and directly by the in-process tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

// Selects the headless backend and resets it completely: virtual clock at 0,
// time of day 12:00:00.00, empty keyboard buffer, black video memory, default
// palette and DAC, silent speaker, empty sound log, no script. With no script
// a blocking read on an empty buffer ends the run (throws ProgramExit{0}).
void PcUseHeadless();

// Parses a whole script. On a malformed script returns false and sets
// `error` to "line N: why"; nothing has run then. On success the script is
// installed and starts running at the program's first time-advancing call.
bool PcHeadlessLoadScript(std::string_view text, std::string* error);

// After the program has ended: the 1-based line number of the first script
// line that has not run yet, or 0 when the whole script ran.
int PcHeadlessFirstUnrunLine();

// The script's `key Pause`: not a keystroke but the machine's Pause key. The
// program's time stands still from there until the next key, which is
// swallowed; the script's own time runs on meanwhile.
constexpr PcKeystroke kPauseKeystroke{0, 0xFF};

// Direct keystroke feeding for tests (same path as the script's key/type).
void PcHeadlessPushKey(uint8_t ascii);
void PcHeadlessPushExtended(uint8_t scanCode);
void PcHeadlessType(std::string_view text);
// Parses key names as the script's `key` command does ("Up", "Alt-S", ...).
bool PcHeadlessPushKeyName(std::string_view name);

// Without a script, a run ends (ProgramExit{0}) once virtual time reaches
// this many milliseconds, so a loop that polls for a key never hangs a test.
// Default: 10 minutes. A scripted run ends with its script instead.
void PcHeadlessSetTimeLimit(uint64_t ms);

// Sets the time of day that virtual time 0 corresponds to.
void PcHeadlessSetClock(int hours, int minutes, int seconds, int hundredths);

// Makes the next PcOpenDisplay fail (true) or succeed again, so tests can
// take the "Graphics error" path. Reset by PcUseHeadless.
void PcHeadlessFailDisplay(bool fail);

// Speaker log: one entry per change, frequency 0 for silence.
struct PcSoundEvent {
  uint64_t micros;  // virtual time of the change
  int hz;
};
const std::vector<PcSoundEvent>& PcHeadlessSoundLog();

// Output writers shared by the script commands and the tests.
bool PcWritePixelsPgm(const std::string& path);  // colour numbers, P5 max 15
bool PcWriteStateFile(const std::string& path);  // the registered state writer
bool PcWriteSoundLog(const std::string& path);   // "MS FREQ" lines
