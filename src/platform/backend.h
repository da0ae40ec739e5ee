// What a backend supplies to the shared machine core (platform.cpp), and the
// core's own services the backends and the platform tests reach directly.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/platform.h"

// ---- The backend interface ----
// The core keeps the machine state (video memory, palette, DAC, keyboard
// buffer, speaker state, random seed); a backend supplies time, the picture
// on a real screen, the speaker itself and the arrival of keystrokes.
class PcBackend {
 public:
  virtual ~PcBackend() = default;
  virtual bool OpenDisplay() = 0;
  virtual void CloseDisplay() = 0;
  virtual void WaitRetrace() = 0;
  virtual void Delay(int ms) = 0;
  virtual uint64_t Micros() = 0;
  virtual PcTimeOfDay TimeOfDay() = 0;
  // Called only when the tone changes; hz 0 silences.
  virtual void SetTone(int hz) = 0;
  // Moves keystrokes that have arrived into the buffer; no time passes.
  virtual void Poll() = 0;
  // The cost of an empty poll that follows another empty poll: ~1 ms.
  virtual void IdlePoll() = 0;
  // The buffer is empty and the program blocks on a read: wait until
  // something may have arrived (or end the run).
  virtual void WaitForKey() = 0;
};

// Installs `backend` (not owned) and resets the machine: black video memory,
// default palette and DAC, empty keyboard buffer, silent speaker, random seed
// 0. The state writer is kept: the game registers it once, at start-up.
void PcInstallBackend(PcBackend* backend);

// ---- Keyboard buffer ----
constexpr int kKeyBufferSize = 15;  // keystrokes the BIOS buffer holds
struct PcKeystroke {
  uint8_t ascii;  // 0: extended key, `scan` follows on the next read
  uint8_t scan;
};
// Puts one keystroke into the buffer; false (and dropped) when it is full.
bool PcKeyBufferPut(PcKeystroke key);
int PcKeyBufferCount();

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
