// The precision timer: a stopwatch to the microsecond on the platform's
// monotonic clock, with its own start-stop overhead subtracted.
#pragma once

#include <cstdint>

void TimerReset();
void TimerStart();
void TimerStop();
void TimerRead(int16_t& micros, int16_t& millis, int16_t& seconds);
void TimerCalibrate();
void TimerContinue();
void TimerReport();

// The microsecond clock the stopwatch reads: PcMicros unless a test puts a
// clock of its own in (nullptr goes back to PcMicros). Also restores the
// stopwatch to its start values.
using TimerClock = uint64_t (*)();
void TimerUseClock(TimerClock clock);
