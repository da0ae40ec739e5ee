// Figures for the SDL backend: how far the game's clock is behind real time,
// how much CPU an idle
// poll loop costs, and what the picture path costs per present for typical
// changes. Runs under a display, or with SDL's dummy video driver when
// there is none.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/present/frame.h"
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

// The window runs the game on virtual time, a frame at a time: every wait
// is exactly its length on the game's clock, and what matters is how far
// that clock is behind real time. 1000 waits of 1 to 10 ms, every tenth
// after a change of the picture: mean and worst lag of the game's clock
// behind real time after each, and how often it was ahead (never) or more
// than a frame and 2 ms behind.
void BM_SdlClockLag(benchmark::State& state) {
  OpenSdl();
  for (auto _ : state) {
    double sum = 0, worst = 0, ahead = 0, over = 0;
    for (int i = 0; i < 1000; ++i) {
      if (i % 10 == 0)
        PcVideoWrite(0, 1).Xor(i % kScreenWidth, i / kScreenWidth, 15);
      PcDelay(1 + i % 10);
      double lag = static_cast<double>(PcSdlClockLagMicros());
      if (lag < 0) ++ahead;
      if (lag > 1e6 / kRetraceHz + 2000) ++over;
      sum += lag;
      worst = std::max(worst, lag);
    }
    state.counters["mean_lag_us"] = sum / 1000;
    state.counters["worst_lag_us"] = worst;
    state.counters["ahead_of_real_time"] = ahead;
    state.counters["lags_over_a_frame_and_2ms"] = over;
  }
}
BENCHMARK(BM_SdlClockLag)->Iterations(1)->Unit(benchmark::kMillisecond);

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
      const int at = (i++ * 641) % (kScreenWidth * kScreenHeight);
      const int x = at % kScreenWidth, y = at / kScreenWidth;
      PcVideoWrite(y, y, x, x).Xor(x, y, 4);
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

// The picture path of one present, without the window system: convert and
// track what changed (ShownFrame), then scale the changes into a window of
// the given height (CrispScaler). Changes, by argument 0:
//   0 the marker steps (a 3 x 3 box moves by one pixel, bottom row),
//   1 the title word flickers (a palette register changes, 40 rows hold it),
//   2 a fade step (the DAC entry of the colour that fills the frame),
//   3 a meanie's fan of lines moves and the marker steps, far apart,
//   4 the fan moves while a chaser steps on the left border beside it
//     and the marker steps on the right one, in the same rows.
class FramePath {
 public:
  FramePath(int kind, int outH)
      : kind_(kind),
        outW_(outH * 4 / 3),
        video_(kScreenWidth * kScreenHeight, 1),
        out_(static_cast<size_t>(outW_) * outH) {
    for (int y = 32; y < 72; ++y)
      for (int x = 209; x < 428; x += 2) video_[y * kScreenWidth + x] = 3;
    std::copy_n(PcDefaultPaletteRegisters(), 16, palette_);
    PcDefaultDac(dac_);
    scaler_.Configure(outW_, outH);
    scaler_.Scale(FrameSource(frame_),
                  frame_.Update(video_.data(), palette_, dac_), out_.data(),
                  outW_);
    PcTakeVideoRows(&seen_, written_);  // from here on, what is noted
  }
  // The next change, drawn into the frame's memory and noted where it was
  // written as the game's drawings note it: a box where it lies, a line
  // over the rectangle that holds it.
  void Change() {
    ++step_;
    const int kind = kind_, step = step_;
    if (kind == 0 || kind == 3) {
      Box(100 + step - 1, 330, 3, 3, 1);
      Box(100 + step, 330, 3, 3, 14);
    }
    if (kind == 1) palette_[3] = static_cast<uint8_t>(step % 64);
    if (kind == 2) dac_[3] = static_cast<uint8_t>(step % 64);  // colour 1
    if (kind == 4) {
      Box(8, 150 + (step - 1) % 120, 3, 3, 1);
      Box(8, 150 + step % 120, 3, 3, 13);
      Box(629, 150 + (step - 1) % 120, 3, 3, 1);
      Box(629, 150 + step % 120, 3, 3, 14);
    }
    if (kind == 3 || kind == 4) {
      for (int i = 0; i < 12; ++i) {  // twelve slanted lines, 200 wide
        int y0 = 150 + i * 4 + (step - 1) % 50, y1 = 150 + i * 4 + step % 50;
        for (int x = 0; x < 200; ++x) Fill(50 + x, y0 + x / 3, 1, 1, 1);
        PcNoteVideoRows(y0, y0 + 199 / 3, 50, 249);
        for (int x = 0; x < 200; ++x) Fill(50 + x, y1 + x / 3, 1, 1, 12);
        PcNoteVideoRows(y1, y1 + 199 / 3, 50, 249);
      }
    }
  }
  // The present: what changed, scaled into the window.
  size_t Present() {
    PcTakeVideoRows(&seen_, written_);
    const FrameRects& changed =
        frame_.Update(video_.data(), palette_, dac_, written_);
    return scaler_
        .Scale(FrameSource(frame_), changed, out_.data(), outW_, &frame_)
        .size();
  }

 private:
  // Fills a box, wrapping at the edges of the frame.
  void Fill(int x0, int y0, int w, int h, uint8_t c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        video_[(y % kScreenHeight) * kScreenWidth + x % kScreenWidth] = c;
  }
  // Fills a box and notes it (a box that wraps, row by row).
  void Box(int x0, int y0, int w, int h, uint8_t c) {
    Fill(x0, y0, w, h, c);
    for (int y = y0; y < y0 + h; ++y) {
      const int row = y % kScreenHeight, left = x0 % kScreenWidth;
      if (left + w <= kScreenWidth) {
        PcNoteVideoRows(row, row, left, left + w - 1);
      } else {
        PcNoteVideoRows(row, row, left, kScreenWidth - 1);
        PcNoteVideoRows(row, row, 0, left + w - 1 - kScreenWidth);
      }
    }
  }
  int kind_, outW_, step_ = 0;
  std::vector<uint8_t> video_;
  uint8_t palette_[16], dac_[768];
  uint64_t seen_ = 0;  // this watcher's mark for PcTakeVideoRows
  PcRowColumns written_[kScreenHeight];
  ShownFrame frame_;
  CrispScaler scaler_;
  std::vector<uint32_t> out_;
};

void BM_FramePath(benchmark::State& state) {
  FramePath path(static_cast<int>(state.range(0)),
                 static_cast<int>(state.range(1)));
  for (auto _ : state) {
    path.Change();
    benchmark::DoNotOptimize(path.Present());
  }
}
BENCHMARK(BM_FramePath)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {480, 1440}})
    ->ArgNames({"change", "height"})
    ->Unit(benchmark::kMicrosecond);

// The same presents the way the window makes them: after sleeping out the
// rest of a frame (14 ms), with whatever the machine did meanwhile in the
// caches. Only the present is timed. On a virtual machine this is several
// times BM_FramePath's figure: the cost of a frame is the memory it
// touches, cold, more than its arithmetic.
void BM_FramePathAfterRest(benchmark::State& state) {
  FramePath path(static_cast<int>(state.range(0)),
                 static_cast<int>(state.range(1)));
  for (auto _ : state) {
    path.Change();
    std::this_thread::sleep_for(std::chrono::milliseconds(14));
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(path.Present());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
            .count());
  }
}
BENCHMARK(BM_FramePathAfterRest)
    ->ArgsProduct({{1, 3}, {480, 960, 1440}})
    ->ArgNames({"change", "height"})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// A present when nothing changed: every row compared (argument 0), or
// none, as when no drawing noted a row (argument 1).
void BM_FrameUnchanged(benchmark::State& state) {
  std::vector<uint8_t> video(kScreenWidth * kScreenHeight, 1);
  uint8_t palette[16], dac[768];
  std::copy_n(PcDefaultPaletteRegisters(), 16, palette);
  PcDefaultDac(dac);
  ShownFrame frame;
  frame.Update(video.data(), palette, dac);
  PcRowColumns none[kScreenHeight];
  std::fill_n(none, kScreenHeight, PcRowColumns{kScreenWidth, -1});
  for (auto _ : state)
    benchmark::DoNotOptimize(
        frame
            .Update(video.data(), palette, dac, state.range(0) ? none : nullptr)
            .size());
}
BENCHMARK(BM_FrameUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
