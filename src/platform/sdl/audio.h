// The window's speaker: the synth (speaker.h) played through SDL's audio
// device, opened once the window shows, closed after a while of silence and
// opened again by the next tone. No device means silence, never an error
// (said once, on stderr).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/pacer.h"
#include "platform/speaker.h"

class SdlAudio {
 public:
  // `clock` is read on the audio thread too: its RealNow must allow that.
  explicit SdlAudio(RealTimePacer::Clock* clock) : clock_(clock) {}
  ~SdlAudio() { Close(); }
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // --mute and --volume; a volume of 0 is muted too.
  void Configure(bool mute, int volume);
  bool Muted() const { return mute_; }
  bool MuteAsked() const { return muteAsked_; }  // by the player
  int Volume() const { return volume_; }

  // Tries the device once, as the window first shows: none to be had, the
  // game plays silently (and says so once).
  void Probe();
  void Close();
  // The tone changes to `hz` at real time `real` (when the program made
  // it; it plays a little later, see kAudioDelayUs in audio.cpp).
  void ToneChanged(uint64_t real, int hz);
  // Once the speaker has been silent a while, the device is closed: a
  // silent game then wakes no audio thread at all.
  void Idle(uint64_t realNow);
  // The pause: silence from `real` on; the tone `hz` again from `real`.
  void Silence(uint64_t real);
  void ResumeTone(uint64_t real, int hz);

  // For the audio callback.
  void Fill(float* out, int n);

 private:
  void Open();

  RealTimePacer::Clock* clock_;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<SpeakerSynth> synth_;
  uint64_t lastToneReal_ = 0;  // real time the last tone change plays
  bool known_ = false;         // the device was tried once
  bool mute_ = false;          // no sound, asked for or for want of a device
  bool muteAsked_ = false;     // muted by the player
  int volume_ = 100;
};
