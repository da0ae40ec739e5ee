// Small helpers the tests of several layers share: a bare playfield painted
// by hand, screen snapshots taken mid-sequence by a headless script, and
// questions about the speaker log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/graph.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace flowtest {

using Screen = std::vector<uint8_t>;  // 640 x 350 colour numbers

// Blue everywhere, the red field inside (the standard field by default).
inline void PaintField(int left = 40, int top = 33, int right = 604,
                       int bottom = 321) {
  SetFillStyle(kSolidFill, 1);
  Bar(0, 0, 639, 349);
  SetFillStyle(kSolidFill, 4);
  Bar(left, top, right, bottom);
}

inline Screen CopyScreen() {
  const uint8_t* v = PcVideoMemory();
  return Screen(v, v + kScreenWidth * kScreenHeight);
}

inline int At(const Screen& s, int x, int y) { return s[y * kScreenWidth + x]; }

// Pixels of colour c in the inclusive box.
inline int Count(const Screen& s, int x1, int y1, int x2, int y2, int c) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += At(s, x, y) == c;
  return n;
}

// True when the two screens agree in the inclusive box.
inline bool SameBox(const Screen& a, const Screen& b, int x1, int y1, int x2,
                    int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (At(a, x, y) != At(b, x, y)) return false;
  return true;
}

inline std::string TempPath(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) /
          ("flow_" + std::to_string(getpid()) + "_" + name))
      .string();
}

// A used-up script ends the run at the next wait; scripts that must let
// the program go on after their last command end with this.
inline constexpr const char* kKeepAlive = "wait 100000\n";

// Installs a script; fails the test when it is refused.
inline void LoadScript(const std::string& text) {
  std::string error;
  ASSERT_TRUE(PcHeadlessLoadScript(text, &error)) << error;
}

// Reads a binary PGM written by the headless `pixels` command.
inline Screen ReadPgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  Screen s(kScreenWidth * kScreenHeight);
  if (magic != "P5" || w != kScreenWidth || h != kScreenHeight) return {};
  in.read(reinterpret_cast<char*>(s.data()), s.size());
  return in ? s : Screen{};
}

// Speaker log entries from `from` on with this frequency.
inline int ToneCount(int hz, std::size_t from = 0) {
  const auto& log = PcHeadlessSoundLog();
  int n = 0;
  for (std::size_t i = from; i < log.size(); ++i) n += log[i].hz == hz;
  return n;
}

// Index of the first log entry of this frequency, or -1.
inline int FirstTone(int hz) {
  const auto& log = PcHeadlessSoundLog();
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].hz == hz) return static_cast<int>(i);
  return -1;
}

// The tones sounded, in order, silences left out.
inline std::vector<int> Tones() {
  std::vector<int> out;
  for (const auto& e : PcHeadlessSoundLog())
    if (e.hz > 0) out.push_back(e.hz);
  return out;
}

// ---- The demo ----

// A key 3 s apart for every box and blinking loop of the demo, the first
// once the calibration (6.4 s) and the first screen are done; a state
// snapshot after each key. The long wait at the end keeps the run going
// until the demo returns.
inline std::string KeyAtEveryDemoBox() {
  std::string script = "wait 9000\n";
  for (int i = 1; i <= 16; ++i) {
    script += "key Space\nwait 3000\nstate s" + std::to_string(i) + ".txt\n";
  }
  return script + "wait 60000\n";
}

// A stopwatch clock four times too slow: a calibration timed on it comes
// out at factor 5, so it shows whether a calibration ran.
inline uint64_t QuarterSpeedClock() { return PcMicros() / 4; }

// Runs the test body in a fresh directory, for the high-score file.
class ScratchDir {
 public:
  ScratchDir() {
    old_ = std::filesystem::current_path();
    dir_ = TempPath("dir" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::string File(const std::string& name) const {
    return (std::filesystem::path(dir_) / name).string();
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

}  // namespace flowtest
