// The precision timer: the PC's tick count and interval-timer counter, both
// derived from the platform's microsecond clock, turned into s / ms / us.
//
// The PC stopwatch combines the BIOS tick count (one tick = 54925 us) with
// channel 0 of the interval timer (65536 counts per tick). Here both are
// derived from one monotonic microsecond clock: restarting channel 0 starts
// a new tick phase at that moment, as the real chip does, so the stop's
// arithmetic (overhead clamp, borrow, carry) runs unchanged on the same
// ticks and counts the hardware would give.
#include "frontend/timer.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"

// ---- Private state ----
namespace {

constexpr uint32_t kMicrosPerTick = 54925;
constexpr uint32_t kCountsPerTick = 65536;

uint16_t TimerSeconds = 0;
uint16_t TimerMillis = 0;
uint16_t TimerMicros = 0;
// The whole tick count at the start. The PC keeps only its low 16 bits (an
// interval of 1194 ticks, 65.6 s, then overflows the millisecond sum); we
// keep all of it and sum in 32 bits, so long intervals keep counting
// correctly until the 16-bit seconds wrap after about 18 hours.
uint32_t TimerStartTick = 0;
uint16_t TimerOverhead = 0;
uint8_t TimerCaptureOverhead = 0;
uint8_t TimerAccumulate = 0;
uint16_t TimerSavedSeconds = 0, TimerSavedMillis = 0, TimerSavedMicros = 0;

TimerClock Clock = nullptr;

// The stand-ins for the two hardware sources.
uint64_t ChannelBase = 0;  // clock reading when channel 0 was restarted
uint32_t TicksAtBase = 0;  // tick count at that moment

uint64_t Now() { return Clock != nullptr ? Clock() : PcMicros(); }

uint32_t ReadTickCount(uint64_t now) {
  return TicksAtBase +
         static_cast<uint32_t>((now - ChannelBase) / kMicrosPerTick);
}

// Channel 0 counts down from 65535 through one tick. The count taken is the
// one nearest the clock's reading, so that a whole number of microseconds
// comes back whole from the stop's conversion.
uint32_t LatchChannel0(uint64_t now) {
  const uint64_t intoTick = (now - ChannelBase) % kMicrosPerTick;
  const uint64_t counts =
      (intoTick * kCountsPerTick + kMicrosPerTick / 2) / kMicrosPerTick;
  return 65535 - static_cast<uint32_t>(counts);
}

void RestartChannel0() {
  const uint64_t now = Now();
  TicksAtBase = ReadTickCount(now);
  ChannelBase = now;
}

}  // namespace

// ---- Operations ----

void TimerUseClock(TimerClock clock) {
  Clock = clock;
  TimerSeconds = TimerMillis = TimerMicros = 0;
  TimerStartTick = 0;
  TimerOverhead = 0;
  TimerCaptureOverhead = 0;
  TimerAccumulate = 0;
  TimerSavedSeconds = TimerSavedMillis = TimerSavedMicros = 0;
  ChannelBase = Now();
  TicksAtBase = 0;
}

void TimerReset() {
  TimerCaptureOverhead = 1;
  TimerOverhead = 0;
  TimerAccumulate = 0;
}

void TimerStart() {
  TimerSeconds = 0;
  TimerMillis = 0;
  TimerMicros = 0;
  RestartChannel0();
  TimerStartTick = ReadTickCount(Now());
}

void TimerStop() {
  // One clock reading serves both sources, so they always agree (the PC
  // needs interrupts off for that).
  const uint64_t now = Now();
  const uint32_t c = LatchChannel0(now);
  const uint32_t n = 65535 - c;
  // Sub-tick microseconds, rounded to nearest, halves up.
  uint32_t p = (n * kMicrosPerTick + kCountsPerTick / 2) / kCountsPerTick;
  const uint32_t d = ReadTickCount(now) - TimerStartTick;
  uint32_t q = static_cast<uint32_t>((uint64_t{d} * kMicrosPerTick) / 1000);
  const uint32_t r =
      static_cast<uint32_t>((uint64_t{d} * kMicrosPerTick) % 1000);
  // A measurement never comes out below zero.
  if (q == 0 && p < TimerOverhead) p = TimerOverhead;
  uint32_t u = r + p;
  if (u < TimerOverhead) {
    q -= 1;  // q > 0 here: with q = 0 the clamp above keeps u >= overhead
    u += 1000;
  }
  u -= TimerOverhead;
  uint32_t millis = TimerMillis;
  if (u >= 1000) {
    millis = u / 1000;
    TimerMicros = static_cast<uint16_t>(u % 1000);
  } else {
    TimerMicros = static_cast<uint16_t>(u);
  }
  millis += q;
  uint32_t seconds = TimerSeconds;
  if (millis >= 1000) {
    seconds = millis / 1000;
    millis %= 1000;
  }
  TimerMillis = static_cast<uint16_t>(millis);
  TimerSeconds = static_cast<uint16_t>(seconds);
  if (TimerCaptureOverhead != 0) {
    // Kept as the original behaves: only the microsecond part of the empty
    // interval becomes the overhead.
    TimerOverhead = TimerMicros;
    TimerCaptureOverhead = 0;
  }
  if (TimerAccumulate != 0) {
    TimerAccumulate = 0;
    uint32_t us = uint32_t{TimerMicros} + TimerSavedMicros;
    uint32_t ms = TimerMillis;
    uint32_t s = TimerSeconds;
    if (us >= 1000) {
      ms += us / 1000;
      us %= 1000;
    }
    ms += TimerSavedMillis;
    if (ms >= 1000) {
      s += ms / 1000;
      ms %= 1000;
    }
    s += TimerSavedSeconds;
    TimerMicros = static_cast<uint16_t>(us);
    TimerMillis = static_cast<uint16_t>(ms);
    TimerSeconds = static_cast<uint16_t>(s);
  }
}

void TimerRead(int16_t& micros, int16_t& millis, int16_t& seconds) {
  micros = static_cast<int16_t>(TimerMicros);
  millis = static_cast<int16_t>(TimerMillis);
  seconds = static_cast<int16_t>(TimerSeconds);
}

void TimerCalibrate() {
  TimerReset();
  TimerStart();
  TimerStop();
}

void TimerContinue() {
  TimerAccumulate = 1;
  TimerSavedSeconds = TimerSeconds;
  TimerSavedMillis = TimerMillis;
  TimerSavedMicros = TimerMicros;
  TimerStart();
}

void TimerReport() {
  const std::string text =
      "Seconds: " + std::to_string(TimerSeconds) + "\r\n" +
      "Milli-seconds: " + std::to_string(TimerMillis) + "\r\n" +
      "Micro-seconds: " + std::to_string(TimerMicros) + "\r\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
