// Release figure: the real backend's per-step waits, 10 000 of 2 ms (the
// step wait at game speed 3 with one meanie), each after a change to the
// picture and a key poll, as the game's idle ticks do. On the game's own
// clock each lasts exactly 2 ms (the window runs on virtual time); the
// figures are how far that clock is behind real time after each step, and
// how many steps ended early on the game's clock (none may).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

void BM_StepWaitLateness(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlOptions options;
  options.mute = true;
  options.scale = 1;
  PcUseSdl(options);
  PcOpenDisplay();
  constexpr int kWaits = 10'000, kStepMs = 2;
  for (auto _ : state) {
    std::vector<double> late;  // microseconds, on the game's clock
    std::vector<double> lag;   // microseconds behind real time
    late.reserve(kWaits);
    lag.reserve(kWaits);
    for (int i = 0; i < kWaits; ++i) {
      // A meanie's worth of change: a short run of pixels flipped.
      const int y = i * 7 % kScreenHeight;
      PcVideoWrite row(y, y);
      for (int x = 0; x < 40; ++x) row.Xor((i * 13 + x) % kScreenWidth, y, 4);
      if (PcKeyPressed()) PcReadKey();
      // On the program's own microsecond clock, the one its waits keep.
      uint64_t begin = PcMicros();
      PcDelay(kStepMs);
      late.push_back(static_cast<double>(PcMicros() - begin) -
                     kStepMs * 1000.0);
      lag.push_back(static_cast<double>(PcSdlClockLagMicros()));
    }
    std::sort(lag.begin(), lag.end());
    state.counters["median_lag_us"] = lag[kWaits / 2];
    state.counters["p99_lag_us"] = lag[kWaits * 99 / 100];
    state.counters["worst_lag_us"] = lag.back();
    std::sort(late.begin(), late.end());
    state.counters["median_late_us"] = late[kWaits / 2];
    state.counters["p99_late_us"] = late[kWaits * 99 / 100];
    state.counters["worst_late_us"] = late.back();
    state.counters["early_waits"] = static_cast<double>(std::count_if(
        late.begin(), late.end(), [](double v) { return v < 0; }));
  }
  PcCloseDisplay();
}
BENCHMARK(BM_StepWaitLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
