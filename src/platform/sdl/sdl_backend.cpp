// The SDL backend: window, keyboard, speaker and real-time clocks.
// (Being written: for now it cannot open a display.)
#include "platform/sdl/sdl_backend.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/backend.h"

namespace {
class SdlBackend : public PcBackend {
 public:
  bool OpenDisplay() override { return false; }
  void CloseDisplay() override {}
  void WaitRetrace() override { Delay(14); }
  void Delay(int ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  uint64_t Micros() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now() - start_).count();
  }
  PcTimeOfDay TimeOfDay() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
  }
  void SetTone(int) override {}
  void Poll() override {}
  void IdlePoll() override { Delay(1); }
  void WaitForKey() override { throw ProgramExit{0}; }

 private:
  std::chrono::steady_clock::time_point start_ =
      std::chrono::steady_clock::now();
};
SdlBackend backend;
}  // namespace

void PcUseSdl(const SdlOptions&) { PcInstallBackend(&backend); }
