// The clock and the waits (waits.h) on a POSIX system.
#include <poll.h>
#include <time.h>

#include "platform/os/waits.h"

namespace {

timespec Span(uint64_t micros) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(micros / 1'000'000);
  ts.tv_nsec = static_cast<long>(micros % 1'000'000) * 1000;
  return ts;
}

}  // namespace

uint64_t PcMonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 +
         static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

void PcSleepMicros(uint64_t micros) {
  const timespec ts = Span(micros);
  nanosleep(&ts, nullptr);
}

bool PcWaitReadable(std::intptr_t handle, uint64_t micros) {
  const timespec ts = Span(micros == UINT64_MAX ? 0 : micros);
  pollfd p{static_cast<int>(handle), POLLIN, 0};
  // A signal ends the wait (EINTR): the caller acts on it.
  return ppoll(&p, 1, micros == UINT64_MAX ? nullptr : &ts, nullptr) > 0;
}
