// The speaker's square wave. Band-limited with PolyBLEP: the jump of a naive
// square wave is smoothed over one sample on each side, which removes most of
// the aliasing that makes high tones of a naive square wave grate.

#include "platform/speaker.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTimerClock = 1193182.0;  // Hz, the PC's interval timer

// The band-limited step's correction near a jump at phase 0.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

SpeakerSynth::SpeakerSynth(int sampleRate) : rate_(sampleRate) {}

double SpeakerSynth::SpeakerFrequency(int hz) {
  if (hz <= 0) return 0;
  double divisor = std::clamp(std::floor(kTimerClock / hz), 1.0, 65535.0);
  return kTimerClock / divisor;
}

void SpeakerSynth::Change(uint64_t micros, int hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back({micros, hz});
}

void SpeakerSynth::Silence(uint64_t micros) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.clear();
  pending_.push_back({micros, 0});
  silenced_ = true;
}

void SpeakerSynth::SetVolume(float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void SpeakerSynth::Apply(int hz) {
  double f = SpeakerFrequency(hz);
  // Tones at the top of the speaker's range are beyond hearing and beyond
  // what the sample rate can carry: they are left out.
  if (f <= 0 || f >= rate_ * 0.45) {
    target_ = 0;
    return;
  }
  step_ = f / rate_;
  target_ = level_;
}

float SpeakerSynth::Next() {
  // A short linear ramp at each start and stop, so tones do not click.
  const float ramp = kLevel / kRampSamples;  // the same speed at any level
  if (gain_ < target_) gain_ = std::min(target_, gain_ + ramp);
  if (gain_ > target_) gain_ = std::max(target_, gain_ - ramp);
  if (gain_ <= 0 || step_ <= 0) return 0;
  double naive = phase_ < 0.5 ? 1.0 : -1.0;
  double v = naive + PolyBlep(phase_, step_) -
             PolyBlep(std::fmod(phase_ + 0.5, 1.0), step_);
  phase_ += step_;
  if (phase_ >= 1.0) phase_ -= 1.0;
  return static_cast<float>(v) * gain_;
}

void SpeakerSynth::Render(float* out, int n, uint64_t nowMicros) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (silenced_) taken_.clear();
    silenced_ = false;
    taken_.insert(taken_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (level_ != kLevel * volume_) {
      level_ = kLevel * volume_;
      if (target_ > 0) target_ = level_;
    }
  }
  // The buffers follow one another on a clock of their own, counted in
  // samples: a callback that comes a little early or late (they do) shifts
  // no tone, so every tone keeps its length to the sample. That clock is
  // set from the program's when it starts and follows it: a device whose
  // rate is a little off is followed by nudging the clock at most 8 % of a
  // buffer at a time, and one that stalled or was reopened (more than
  // kResyncMicros apart) by setting it afresh.
  const uint64_t span = static_cast<uint64_t>(n) * 1'000'000 / rate_;
  const uint64_t wallStart = nowMicros > span ? nowMicros - span : 0;
  const uint64_t start = base_ + rendered_ * 1'000'000 / rate_;
  const int64_t error =
      static_cast<int64_t>(wallStart) - static_cast<int64_t>(start);
  if (!clockSet_ || error > static_cast<int64_t>(kResyncMicros) ||
      -error > static_cast<int64_t>(kResyncMicros)) {
    base_ = wallStart;
    rendered_ = 0;
    clockSet_ = true;
  } else {
    const int64_t most = static_cast<int64_t>(span / 12);
    base_ = static_cast<uint64_t>(static_cast<int64_t>(base_) +
                                  std::clamp<int64_t>(error / 8, -most, most));
  }
  size_t e = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t at = base_ + (rendered_ + static_cast<uint64_t>(i)) * 1'000'000 /
                              static_cast<uint64_t>(rate_);
    while (e < taken_.size() && taken_[e].micros <= at) Apply(taken_[e++].hz);
    out[i] = Next();
  }
  rendered_ += static_cast<uint64_t>(n);
  // Changes stamped after this buffer's end wait for the next one.
  taken_.erase(taken_.begin(), taken_.begin() + static_cast<long>(e));
}
