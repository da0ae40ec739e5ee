// A fresh graphics screen for every display test, and small helpers to read
// the picture back: whole-screen snapshots, ink boxes and pixel counts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "display/graph.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/video.h"

class GraphTest : public testing::Test {
 protected:
  void SetUp() override {
    PcUseHeadless();
    ASSERT_EQ(InitGraph(), 0);
  }

  static const uint8_t* Vram() { return PcVideoMemory(); }
  static int At(int x, int y) { return Vram()[y * kScreenWidth + x]; }
  static std::vector<uint8_t> Snapshot() {
    return std::vector<uint8_t>(Vram(), Vram() + kScreenWidth * kScreenHeight);
  }
  // A busy background, so a draw that leaves a trace cannot hide in black.
  static void Scribble() {
    std::vector<uint8_t> busy(kScreenWidth * kScreenHeight);
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
      busy[i] = static_cast<uint8_t>((i * 7 + i / 640 * 3) & 15);
    }
    LoadScreen(busy);
  }
  static int Count(int colour, int x1 = 0, int y1 = 0,
                   int x2 = kScreenWidth - 1, int y2 = kScreenHeight - 1) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += At(x, y) == colour;
    }
    return n;
  }

  struct Box {
    int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
    bool empty() const { return x1 > x2; }
  };
  // Bounding box of the pixels of one colour.
  static Box Ink(int colour) {
    Box b;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (At(x, y) != colour) continue;
        b.x1 = std::min(b.x1, x);
        b.x2 = std::max(b.x2, x);
        b.y1 = std::min(b.y1, y);
        b.y2 = std::max(b.y2, y);
      }
    }
    return b;
  }
};
