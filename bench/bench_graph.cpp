// Figures for the graphics surface's hot paths: the capture's flood fill of
// the whole field, the percentage recount's probe grid, and pictures.
//
// Run: build/bench/bench_graph (headless backend, no window).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/graph.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// A fresh playfield: blue everywhere, the full-size red field inside.
void PaintField() {
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
  SetFillStyle(kSolidFill, 1);
  Bar(0, 0, GetMaxX(), GetMaxY());
  SetFillStyle(kSolidFill, 4);
  Bar(40, 33, 604, 321);
}

// The largest capture: the whole 565 x 289 field, flipping between two
// colours so that every pass fills all of it.
void BM_FloodFillField(benchmark::State& state) {
  PaintField();
  int colour = 2;
  for (auto _ : state) {
    SetFillStyle(kSolidFill, colour);
    FloodFill(320, 200, 1);
    colour = colour == 2 ? 4 : 2;
  }
  state.counters["pixels"] = 565.0 * 289.0;
}
BENCHMARK(BM_FloodFillField)->Unit(benchmark::kMicrosecond);

// The same with the background pattern (0-bits in black).
void BM_FloodFillFieldPattern(benchmark::State& state) {
  const uint8_t pattern[8] = {0x4C, 0x33, 0x4C, 0x33, 0x4C, 0x33, 0x4C, 0x33};
  PaintField();
  int colour = 2;
  for (auto _ : state) {
    SetFillPattern(pattern, colour);
    FloodFill(320, 200, 1);
    colour = colour == 2 ? 6 : 2;
  }
}
BENCHMARK(BM_FloodFillFieldPattern)->Unit(benchmark::kMicrosecond);

// The percentage recount: 57 rows x 56 columns = 3192 probes, each a plain
// read of video memory as the game's pixel probe does it.
void BM_ProbeGrid(benchmark::State& state) {
  PaintField();
  const uint8_t* vram = PcVideoMemory();
  for (auto _ : state) {
    int count = 0;
    for (int y = 35; y <= 319; y += 5) {
      for (int x = 45; x < 599; x += 10) {
        count += vram[y * kScreenWidth + x] != 4;
      }
    }
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProbeGrid)->Unit(benchmark::kMicrosecond);

// The blast cloud, 77 x 58, XOR-drawn.
void BM_PutImageLargest(benchmark::State& state) {
  PaintField();
  std::vector<uint8_t> picture(ImageSize(0, 0, 76, 57));
  GetImage(100, 100, 176, 157, picture.data());
  for (size_t i = 4; i < picture.size(); i += 3) picture[i] = 10;
  for (auto _ : state) {
    PutImage(200, 150, picture.data(), kPutXor);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutImageLargest);

// A thick XOR trail segment, as drawn at every marker step.
void BM_ThickXorLine(benchmark::State& state) {
  PaintField();
  SetWriteMode(kXorPut);
  SetLineStyle(0, 0, 3);
  SetColor(15);
  for (auto _ : state) {
    Line(320, 330, 316, 330);
    benchmark::ClobberMemory();
  }
  SetWriteMode(kCopyPut);
}
BENCHMARK(BM_ThickXorLine);

// A status-bar number: triplex size 1 with its shadow.
void BM_TriplexStatusText(benchmark::State& state) {
  PaintField();
  SetTextStyle(kTriplexFont, kHorizDir, 1);
  for (auto _ : state) {
    SetColor(0);
    OutTextXY(566, 2, "123456");
    SetColor(15);
    OutTextXY(562, 0, "123456");
  }
}
BENCHMARK(BM_TriplexStatusText);

}  // namespace

int main(int argc, char** argv) {
  PcUseHeadless();
  if (InitGraph() != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
