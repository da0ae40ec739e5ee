// The window itself: where it opens and how large, full screen, the title,
// and the settings it leaves for the next run.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/x11_link.h"

struct SDL_Window;

class SdlWindow {
 public:
  // Opens SDL's video and the window, hidden, where `options` and the last
  // run put it. False when there is no display to be had (nothing open).
  bool Open(const SdlOptions& options);
  // A renderer leaves its mark on a window: the window is made anew, in
  // the same place. False when that failed (the window is gone).
  bool Remake();
  void Show();
  // Keeps the settings (`mute` as the player asked, `volume`) and closes
  // the window and SDL's video.
  void Close(bool mute, int volume);

  SDL_Window* Sdl() const { return window_; }
  X11Link& X11() { return x11_; }

  bool Full();
  // Notes the window's size and place while it is not full screen.
  void NoteWindowed();
  // Alt-Enter. True when the window's size changes (laid out again).
  bool ToggleFullscreen();

  // The window's title: "TRAXEL", with "paused" while the machine is, or
  // `note` for two seconds from real time `now`; a playback's says
  // "replay" before them.
  void ShowTitle(const std::string& note, bool paused, uint64_t now);
  bool HasNote() const { return titleNote_; }
  uint64_t NoteUntil() const { return titleNoteUntil_; }

 private:
  struct Place {
    int x, y, w, h;
  };
  Place PlaceWindow();
  void SaveSettings(bool mute, int volume);

  SDL_Window* window_ = nullptr;
  X11Link x11_;
  SdlOptions options_;
  Place place_{};  // where it was opened, and how
  uint32_t flags_ = 0;

  int windowedW_ = 0, windowedH_ = 0;  // the window when last not full
  int windowedX_ = 0, windowedY_ = 0;  // screen
  bool windowedKnown_ = false;
  // Asked for full screen where no window manager could give it: the
  // window opened as a window would, and counts as full until Alt-Enter.
  bool fullUnmanaged_ = false;
  uint64_t titleNoteUntil_ = 0;  // real time a note in the title goes
  bool titleNote_ = false;
};
