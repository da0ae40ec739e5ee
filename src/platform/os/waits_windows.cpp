// The clock and the waits (waits.h) on Windows: the performance counter,
// and a high-resolution waitable timer where Windows has one (a plain Sleep
// would round up to the system's tick of up to 15.6 ms).
#include <windows.h>

#include "platform/os/waits.h"

uint64_t PcMonotonicMicros() {
  static const LONGLONG perSecond = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const auto ticks = static_cast<uint64_t>(now.QuadPart);
  const auto rate = static_cast<uint64_t>(perSecond);
  return ticks / rate * 1'000'000 + ticks % rate * 1'000'000 / rate;
}

void PcSleepMicros(uint64_t micros) {
  if (micros == 0) return;
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr,
                                        CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(micros * 10);  // relative, 100 ns
  if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer, INFINITE);
  } else {
    Sleep(static_cast<DWORD>((micros + 999) / 1000));
  }
  if (timer) CloseHandle(timer);
}

// The window on Windows has no connection of its own to watch (SDL's wait
// serves there): only the time passes, in slices, so a Ctrl-C is acted on.
bool PcWaitReadable(std::intptr_t, uint64_t micros) {
  PcSleepMicros(micros < 10'000 ? micros : 10'000);
  return false;
}
