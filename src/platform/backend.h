// What a backend supplies to the shared machine core (platform.cpp), and the
// core's own services the backends and the platform tests reach directly.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "platform/platform.h"

// ---- The backend interface ----
// The core is the whole machine, on virtual time: video memory, palette,
// DAC, keyboard buffer, speaker state, random seed, and the clock every wait
// advances. A backend only says how that time relates to the world: the
// headless runner lets it run as fast as its script allows, the window and
// the page hold it to real time once a frame, and each brings keystrokes in
// with the virtual moment they arrive (PcQueueKey).
class PcBackend {
 public:
  virtual ~PcBackend() = default;
  virtual bool OpenDisplay() = 0;
  virtual void CloseDisplay() = 0;
  // Virtual time wants to move from `now` to `target` (> now). Returns how
  // far it may move now, in (now, target]; the core asks again for the
  // rest. May block: a real-time backend presents the frame and sleeps to
  // the next frame here.
  virtual uint64_t Reach(uint64_t now, uint64_t target) = 0;
  // No time passes: keystrokes that have arrived may be queued.
  virtual void Poll(uint64_t now) = 0;
  // A read blocks: the buffer is empty and no keystroke is on its way.
  // Returns the virtual time at which something may have arrived (at least
  // `now`; the core's clock moves there), or ends the run.
  virtual uint64_t WaitForInput(uint64_t now) = 0;
  // The speaker changed to `hz` (0: silence) at virtual time `at`.
  virtual void ToneChanged(uint64_t at, int hz) = 0;
  // The game starts or stops reading a line of text (PcLineInput).
  virtual void LineInput(bool /*reading*/) {}
  // A shared file's lock was taken or is given up (PcSharedFileLocked).
  virtual void SharedFileLocked(const char* /*path*/, bool /*locked*/) {}
};

// Installs `backend` (not owned) and resets the machine: virtual time 0 at
// 12:00:00.00, black video memory, default palette and DAC, empty keyboard
// buffer and queue, silent speaker, random seed 0. The state writer and the
// key observer are kept: they are registered once, at start-up.
void PcInstallBackend(PcBackend* backend);

// ---- Ending without unwinding ----
// When the display is lost the program ends at once, from inside the call
// that found out (nothing can unwind through the window system's library).
// PcRunAbruptEndHook first saves the best score as leaving does (that needs
// no display), then runs the hook, which must only finish what is already
// safely written (a replay being recorded, say).
void PcSetAbruptEndHook(void (*hook)());
void PcRunAbruptEndHook();

// ---- Virtual time ----
uint64_t PcNow();  // microseconds since the backend was installed
// The time of day at virtual time 0, in microseconds since midnight.
void PcSetClockStart(uint64_t microsSinceMidnight);
uint64_t PcClockStart();
// The run ends (ProgramExit{0}) where virtual time would pass `at`: once
// time has reached it and must move on, or when a read finds nothing on its
// way (time then moves to `at`). UINT64_MAX: never (the default;
// PcInstallBackend resets it). A replay stops where its recording did, and
// as it did: `left` when its player left there (ProgramExit::left).
void PcSetStopTime(uint64_t at, bool left = false);
// Every wait of the program counts but the millisecond an empty poll of the
// keyboard costs (a wait is where the game's work between two moments ends:
// what a run costs to play follows the count, not virtual time). Past
// `limit` waits the run ends (ProgramExit{0}) and PcWaitLimitReached says
// so; a replay's playback is held to a budget so. UINT64_MAX: no limit
// (the default; not reset by PcInstallBackend).
uint64_t PcWaitCount();
void PcSetWaitLimit(uint64_t limit);
bool PcWaitLimitReached();
// The local time of day now, in microseconds since midnight (real-time
// backends start their virtual clock there).
uint64_t PcRealTimeOfDayMicros();
constexpr uint64_t kMicrosPerDay = 86'400'000'000ull;
// The 70 Hz frame a moment falls in, and the moment frame k begins (the
// first whole microsecond at or after k / 70 s).
inline uint64_t PcFrameOf(uint64_t micros) {
  return micros * kRetraceHz / 1'000'000;
}
inline uint64_t PcFrameStart(uint64_t frame) {
  return (frame * 1'000'000 + kRetraceHz - 1) / kRetraceHz;
}

// ---- Keyboard buffer ----
constexpr int kKeyBufferSize = 15;  // keystrokes the BIOS buffer holds
struct PcKeystroke {
  uint8_t ascii;  // 0: extended key, `scan` follows on the next read
  uint8_t scan;
};
// Puts one keystroke into the buffer; false (and dropped) when it is full.
bool PcKeyBufferPut(PcKeystroke key);
int PcKeyBufferCount();
// A keystroke on its way: it enters the buffer once virtual time reaches
// `at` (a moment already past counts as now). Live keys (`waitForRoom`
// false) are lost when the buffer is full then, as at the PC; typed-ahead
// keys (scripts, replays) wait for room, and those behind them wait too.
void PcQueueKey(uint64_t at, PcKeystroke key, bool waitForRoom);
// Hears every keystroke the moment it enters the buffer (replays record
// this). An empty function stops it.
void PcSetKeyObserver(std::function<void(uint64_t, PcKeystroke)> observer);

// ---- Speaker ----
int PcCurrentTone();  // hz, 0 when silent

// ---- Machine state for presenting and outputs ----
const uint8_t* PcPaletteRegisters();  // 16 entries
const uint8_t* PcDacTable();          // 768 bytes
// The default DAC: entry v < 64 is EGA colour v, the rest black.
void PcDefaultDac(uint8_t rgb[768]);
// 6-bit DAC channel to 8 bits.
inline uint8_t PcScale6To8(uint8_t v) {
  v &= 63;
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// ---- State writer ----
// Runs the registered state writer into `out`; false when none is set.
bool PcWriteState(std::ostream& out);
