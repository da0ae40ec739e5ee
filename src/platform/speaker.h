// The PC speaker as a sound generator: a band-limited square wave with short
// ramps at each start and stop. Free of SDL, so it can be tested alone.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class SpeakerSynth {
 public:
  explicit SpeakerSynth(int sampleRate);

  // From the game's thread: the tone changes to `hz` (0: silence) at
  // `micros` on the program's clock.
  void Change(uint64_t micros, int hz);

  // From the game's thread: silence from `micros` on, forgetting every
  // change still to come (the machine was paused).
  void Silence(uint64_t micros);
  // The level, 0..1 of full (kLevel); from the game's thread.
  void SetVolume(float volume);

  // From the audio thread: fills the next `n` samples, which end about
  // `nowMicros`. Tone changes land at their place within the buffer, so a
  // tone of a few milliseconds keeps its length instead of being rounded to
  // a buffer, and the buffers follow on a sample clock, so a callback's
  // jitter does not change a tone's length either.
  void Render(float* out, int n, uint64_t nowMicros);

  // The frequency the speaker really gives for a request: the timer chip
  // divides 1193182 Hz by a whole number.
  static double SpeakerFrequency(int hz);

  static constexpr float kLevel = 0.2f;  // peak amplitude, full scale 1
  static constexpr uint64_t kResyncMicros = 20'000;
  static constexpr int kRampSamples = 32;

 private:
  struct Event {
    uint64_t micros;
    int hz;
  };
  void Apply(int hz);
  float Next();

  int rate_;
  std::mutex mutex_;
  std::vector<Event> pending_;  // guarded by mutex_
  std::vector<Event> taken_;    // audio thread only
  bool silenced_ = false;       // guarded by mutex_: drop what was taken
  float volume_ = 1;            // guarded by mutex_
  float level_ = kLevel;        // audio thread: kLevel * volume
  // The audio thread's sample clock: sample k of the stream is at
  // base_ + k / rate_ seconds on the program's clock.
  bool clockSet_ = false;
  uint64_t base_ = 0;            // microseconds
  uint64_t rendered_ = 0;        // samples since base_
  double phase_ = 0, step_ = 0;  // cycles; cycles per sample
  float gain_ = 0, target_ = 0;
};
