// The system's clock and its ways to wait. Each system's implementation
// stands in its own file beside this one (waits_posix.cpp, ...).
#pragma once

#include <cstdint>

// Microseconds on a clock that only goes forward (not the time of day).
uint64_t PcMonotonicMicros();

// Sleeps `micros`, or less when a signal arrives meanwhile.
void PcSleepMicros(uint64_t micros);

// Waits until the connection `handle` (a file descriptor where the system
// has them) has something to read, for at most `micros` (UINT64_MAX: no
// limit), or less when a signal arrives. True when it is readable; a
// connection that broke reads as readable, and reading it finds out.
bool PcWaitReadable(std::intptr_t handle, uint64_t micros);
