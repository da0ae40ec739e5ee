// The SDL backend: the real window, keyboard, speaker and clocks.
#pragma once

#include <cstdint>
#include <string>

struct SdlOptions {
  bool fullscreen = false;
  int scale = 0;  // window of scale x 640 x 480; 0 picks one from the desktop
  bool mute = false;
  int volume = 100;             // the speaker's level, 0..100 (--volume)
  bool focusPause = true;       // losing focus pauses (--no-focus-pause: off)
  bool rawScreenshots = false;  // F12 writes the bare 640 x 350 frame rather
                                // than the 4:3 picture (--raw-screenshots)
  // Where F12 writes: a directory named whole, which the title then names
  // with the file (a game from the desktop menu: the pictures directory);
  // empty: the current directory, the file named alone.
  std::string screenshotDir;
  // The window as the last run left it, from the settings file: its size
  // when not full screen (0: from `scale`; a --scale option clears it) and
  // its place on the desktop (when windowPlaced).
  int windowWidth = 0, windowHeight = 0;
  bool windowPlaced = false;
  int windowX = 0, windowY = 0;
  // Where the settings are written back when the game ends (PcWriteConfig);
  // empty: nowhere.
  std::string configPath;
  // Playing a replay back: its keystrokes are queued ahead, so the
  // player's keys do not reach the game (Esc stops the playback, Pause
  // pauses it), and a read that finds nothing more to come is its end.
  bool replay = false;
};

// Selects the SDL backend and resets the machine. The window opens with
// PcOpenDisplay; the audio device (unless muted) is tried once the window
// shows (audio.h), and without one the game plays silently.
void PcUseSdl(const SdlOptions& options);

// Shows `note` in the window's title for two seconds (a replay that could
// not be written on, say).
void PcSdlShowNote(const std::string& note);

// Pictures presented so far (for the benchmarks).
long PcSdlPresentCount();
// How far the game's clock is behind real time now, in microseconds
// (negative: ahead, which must never be); for the benchmarks.
int64_t PcSdlClockLagMicros();
