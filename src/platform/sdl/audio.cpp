// The window's speaker (audio.h).

#include "platform/sdl/audio.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/os/console.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int kAudioSamples = 480;  // 10 ms per buffer
// Tone changes are known at most a frame after their virtual moment, and
// the audio callback renders the buffer that ends at its own moment: a
// change played this much later than it happened keeps its place and its
// length exactly.
constexpr uint64_t kAudioDelayUs =
    1'000'000 / kRetraceHz + kAudioSamples * 1'000'000ull / kSampleRate + 2000;
// After this long without a tone the audio device is closed, so a silent
// game wakes no audio thread; the next tone opens it again.
constexpr uint64_t kAudioIdleCloseUs = 2'000'000;

// Runs on SDL's audio thread.
void AudioCallback(void* user, Uint8* stream, int len) {
  static_cast<SdlAudio*>(user)->Fill(reinterpret_cast<float*>(stream),
                                     len / static_cast<int>(sizeof(float)));
}

}  // namespace

void SdlAudio::Configure(bool mute, int volume) {
  mute_ = muteAsked_ = mute;
  volume_ = volume;
  if (volume_ <= 0) mute_ = true;
}

void SdlAudio::Fill(float* out, int n) {
  synth_->Render(out, n, clock_->RealNow());
}

void SdlAudio::Open() {
  if (device_ || mute_) return;
  // Sound libraries write their troubles to stderr (without a sound card,
  // ALSA's configuration alone prints eight lines): none of that is the
  // player's business, so stderr is closed to them while the device opens.
  PcQuietStderr quiet;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return;
  if (!synth_) {
    synth_ = std::make_unique<SpeakerSynth>(kSampleRate);
    synth_->SetVolume(static_cast<float>(volume_) / 100.0f);
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioSamples;
  want.callback = AudioCallback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::Close() {
  // The audio thread stops before the synth it reads could go away.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlAudio::ToneChanged(uint64_t real, int hz) {
  real += kAudioDelayUs;
  lastToneReal_ = real;
  if (!device_ && hz > 0) Open();
  if (synth_) synth_->Change(real, hz);
}

void SdlAudio::Idle(uint64_t realNow) {
  if (!device_ || PcCurrentTone() != 0) return;
  if (realNow < lastToneReal_ + kAudioIdleCloseUs) return;
  Close();
}

void SdlAudio::Silence(uint64_t real) {
  if (synth_) synth_->Silence(real);
}

void SdlAudio::ResumeTone(uint64_t real, int hz) {
  if (synth_) synth_->Change(real + kAudioDelayUs, hz);
}

// The device is opened once the window shows, to know (not before: the
// first frame need not wait for it), and again whenever a tone comes after
// a silence (or before that).
void SdlAudio::Probe() {
  if (known_ || mute_) return;
  known_ = true;
  if (!device_) Open();
  if (device_) return;
  synth_.reset();
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mute_ = true;
  // One line, and only in a game that really started: without a display
  // the game's own "Graphics error" is all that is said.
  std::fputs("traxel: no sound device, playing silently\n", stderr);
}
