// The SDL backend: the real window, keyboard, speaker and clocks.
#pragma once

struct SdlOptions {
  bool fullscreen = false;
  int scale = 0;  // window of scale x 640 x 480; 0 picks one from the desktop
  bool mute = false;
};

// Selects the SDL backend and resets the machine. The window opens with
// PcOpenDisplay; the audio device (unless muted) opens here, and a missing
// one means silence.
void PcUseSdl(const SdlOptions& options);

// Pictures presented so far (for the benchmarks).
long PcSdlPresentCount();
