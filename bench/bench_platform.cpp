// Figures for the SDL backend: how late its waits end, and how much CPU an
// idle poll loop costs. Runs under a display, or with SDL's dummy video
// driver when there is none.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void OpenSdl() {
  static bool open = false;
  if (open) return;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlOptions options;
  options.mute = true;
  options.scale = 1;
  PcUseSdl(options);
  open = PcOpenDisplay();
}

// 1000 waits of 1 to 10 ms: mean and worst lateness in microseconds. Every
// tenth wait follows a change of the picture, so presenting is part of it.
void BM_SdlWaitLateness(benchmark::State& state) {
  OpenSdl();
  for (auto _ : state) {
    double sum = 0, worst = 0, early = 0, over = 0;
    for (int i = 0; i < 1000; ++i) {
      int ms = 1 + i % 10;
      if (i % 10 == 0) PcVideoMemory()[i] ^= 15;
      uint64_t begin = PcMicros();
      PcDelay(ms);
      double late = static_cast<double>(PcMicros() - begin) - ms * 1000.0;
      if (late < 0) ++early;
      if (late > 500) ++over;
      sum += late;
      worst = std::max(worst, late);
    }
    state.counters["mean_late_us"] = sum / 1000;
    state.counters["worst_late_us"] = worst;
    state.counters["early_waits"] = early;
    state.counters["waits_over_500us"] = over;
  }
}
BENCHMARK(BM_SdlWaitLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

// A poll loop with nothing else in it, for three seconds: the share of one
// core it takes.
void BM_SdlIdlePollCpu(benchmark::State& state) {
  OpenSdl();
  for (auto _ : state) {
    double cpu0 = CpuSeconds();
    uint64_t t0 = PcMicros();
    long polls = 0;
    while (PcMicros() - t0 < 3'000'000) {
      if (PcKeyPressed()) PcReadKey();
      ++polls;
    }
    double wall = static_cast<double>(PcMicros() - t0) * 1e-6;
    state.counters["cpu_percent"] = 100 * (CpuSeconds() - cpu0) / wall;
    state.counters["polls_per_s"] = static_cast<double>(polls) / wall;
  }
}
BENCHMARK(BM_SdlIdlePollCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// A game-like loop: 9 ms steps, a change to the picture in each, for three
// seconds: the share of one core the waits and the presents take.
void BM_SdlSteppingCpu(benchmark::State& state) {
  OpenSdl();
  for (auto _ : state) {
    double cpu0 = CpuSeconds();
    uint64_t t0 = PcMicros();
    int i = 0;
    long presents0 = PcSdlPresentCount();
    while (PcMicros() - t0 < 3'000'000) {
      PcVideoMemory()[(i++ * 641) % (kScreenWidth * kScreenHeight)] ^= 4;
      PcDelay(9);
      if (PcKeyPressed()) PcReadKey();
    }
    double wall = static_cast<double>(PcMicros() - t0) * 1e-6;
    state.counters["cpu_percent"] = 100 * (CpuSeconds() - cpu0) / wall;
    state.counters["presents_per_s"] =
        static_cast<double>(PcSdlPresentCount() - presents0) / wall;
  }
}
BENCHMARK(BM_SdlSteppingCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// The colour path itself: video memory through palette and DAC to RGB.
void BM_RenderShown(benchmark::State& state) {
  static uint8_t rgb[kScreenWidth * kScreenHeight * 3];
  for (auto _ : state) {
    PcRenderShown(rgb);
    benchmark::DoNotOptimize(rgb[0]);
  }
}
BENCHMARK(BM_RenderShown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
