// Figures for the playfield's hot paths: one movement step with two meanies
// and a full guard store, and a whole capture without its chirp.
//
// Run: build/bench/bench_playfield (headless backend, virtual time).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "core/state.h"
#include "display/graph.h"
#include "hazards/hazards.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "playfield/playfield.h"

namespace {

void StartHeadless() {
  PcUseHeadless();
  PcHeadlessSetTimeLimit(std::numeric_limits<uint64_t>::max() / 1000);
  G = GameState{};
  InitGraph();
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
}

void PaintField() {
  SetFillStyle(kSolidFill, 1);
  Bar(0, 0, GetMaxX(), GetMaxY());
  SetFillStyle(kSolidFill, 4);
  Bar(40, 33, 604, 321);
}

// One pass of RunMarker: the per-step wait (virtual), the hazard step with
// two meanies and 375 guard records (374 tested, 1122 probes), then the
// marker's move along the bottom frame. A waiting key ends every run after
// one step. The guard points lie on a red patch in the left frame, out of
// the meanies' reach, so nothing is hit.
void BM_MovementStep(benchmark::State& state) {
  StartHeadless();
  PaintField();
  SetFillStyle(kSolidFill, 4);
  Bar(2, 100, 20, 130);
  G.MeanieSets = 2;
  G.MeanieSpeed = 6;
  ResetMeanies();
  for (int r = 1; r <= kGuardCapacity; ++r) {
    const int16_t x = static_cast<int16_t>(5 + r % 10);
    const int16_t y = static_cast<int16_t>(102 + r % 20);
    G.GuardPoints[r] = {x,
                        y,
                        static_cast<int16_t>(x + 1),
                        static_cast<int16_t>(y + 1),
                        static_cast<int16_t>(x + 2),
                        static_cast<int16_t>(y + 2)};
  }
  G.GuardCount = kGuardCapacity;
  ResetMarker();
  G.GuardCount = kGuardCapacity;
  G.GuardNext = 0;
  G.TrailSteps = 1;  // cutting as far as the guard test is concerned
  G.MoveDX = 4, G.StopX = 0, G.StopY = 0;
  PcHeadlessPushKey('x');
  for (auto _ : state) {
    if (G.PlayerX >= 612) G.MoveDX = -4;
    if (G.PlayerX <= 28) G.MoveDX = 4;
    RunMarker();
  }
  if (G.Zapped) state.SkipWithError("a guard point was hit");
}
BENCHMARK(BM_MovementStep)->Unit(benchmark::kMicrosecond);

// The largest capture, chirp off: the meanies' two full fans erased, the
// side choice, the trail drawn red then blue, the fill of the field left of
// a cut at x = 580 (isolated blue samples tip the tally to that side), the
// 3192-sample recount, and the status redraws with a new high score.
void BM_CaptureArea(benchmark::State& state) {
  StartHeadless();
  G.SoundOff = 1;
  G.MeanieSets = 2;
  G.MeanieSpeed = 6;
  ResetMeanies();
  for (auto _ : state) {
    state.PauseTiming();
    PaintField();
    for (int x = 430; x <= 574; x += 2) PutPixel(x, 177, 1);
    G.History1Count = 0, G.History2Count = 0;
    SetWriteMode(kXorPut);
    for (int i = 0; i < 14; ++i) {
      PcDelay(10);
      StepMeanies();
    }
    G.TrailCount = 1, G.TrailX[1] = 580, G.TrailY[1] = 324;
    G.PlayerX = 580, G.PlayerY = 30, G.TrailSteps = 98;
    G.HighScore = 0, G.GuardCount = 0;
    state.ResumeTiming();
    CaptureArea();
  }
  state.counters["percent"] = G.PercentCleared;
}
BENCHMARK(BM_CaptureArea)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
