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
