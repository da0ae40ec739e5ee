// The speaker's synth (speaker.h, the window's own) as a module of its own,
// speaker.wasm, which the page runs where its sound is made: in the audio
// worklet, on the browser's audio thread, or beside a ScriptProcessor where
// no worklet is to be had. No Emscripten runtime: a few exports over one
// synth and one buffer.

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/speaker.h"

namespace {

// The largest buffer asked for: a ScriptProcessor's (the worklet's are 128).
constexpr int kMostSamples = 4096;

alignas(SpeakerSynth) unsigned char synthSpace[sizeof(SpeakerSynth)];
SpeakerSynth* synth = nullptr;
float samples[kMostSamples];

uint64_t Micros(double micros) {
  return static_cast<uint64_t>(std::max(0.0, micros));
}

}  // namespace

extern "C" {

// A synth at `rate` samples a second and `volume` (0..1); returns where
// speaker_render leaves its samples.
__attribute__((export_name("speaker_start"))) float* SpeakerStart(
    int rate, float volume) {
  if (!synth)
    synth = new (synthSpace) SpeakerSynth(std::clamp(rate, 8000, 192000));
  synth->SetVolume(volume);
  return samples;
}

// The tone is `hz` (0: silent) from `micros` on the synth's clock; a
// negative `hz` silences from then on and forgets what was still to come
// (the game paused).
__attribute__((export_name("speaker_change"))) void SpeakerChange(double micros,
                                                                  int hz) {
  if (!synth) return;
  if (hz < 0) {
    synth->Silence(Micros(micros));
  } else {
    synth->Change(Micros(micros), hz);
  }
}

// The next `n` samples, which end at `endMicros` on the synth's clock.
__attribute__((export_name("speaker_render"))) void SpeakerRender(
    int n, double endMicros) {
  if (synth && n > 0 && n <= kMostSamples)
    synth->Render(samples, n, Micros(endMicros));
}
}
