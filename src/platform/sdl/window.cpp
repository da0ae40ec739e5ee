// The window itself (window.h).

#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/config.h"

bool SdlWindow::Open(const SdlOptions& options) {
  options_ = options;
  // Without any sign of a Wayland session, trying Wayland only makes its
  // library complain on stderr. (An SDL without X, as on Windows, keeps its
  // own choice.)
  bool x11 = false;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    x11 = x11 || !std::strcmp(SDL_GetVideoDriver(i), "x11");
  if (x11 && !SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("WAYLAND_DISPLAY") &&
      !SDL_getenv("XDG_RUNTIME_DIR"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // With no display SDL falls back on its invisible drivers, where a window
  // would never show and no key would ever come: that is no display either,
  // unless asked for by name (SDL_VIDEODRIVER, as the benchmarks do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver &&
      (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
      !(asked && !SDL_strcasecmp(asked, driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // A window surface goes to the window system as it is (X: shared
  // memory), not through a texture of a renderer of SDL's own choosing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  place_ = PlaceWindow();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  fullUnmanaged_ = options_.fullscreen && driver &&
                   !std::strcmp(driver, "x11") && !X11WindowManaged();
  if (options_.fullscreen && !fullUnmanaged_)
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags_ = flags | SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow("TRAXEL", place_.x, place_.y, place_.w, place_.h,
                             flags_);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, 320, 240);
  x11_.Attach(window_);
  if (options_.fullscreen) {
    // Opened full, it has not been a window yet: the window it comes back
    // to (and the next run opens) is the one remembered, not none.
    windowedW_ = place_.w;
    windowedH_ = place_.h;
    if (options_.windowPlaced) {
      windowedX_ = place_.x;
      windowedY_ = place_.y;
      windowedKnown_ = true;
    }
  }
  return true;
}

bool SdlWindow::Remake() {
  SDL_DestroyWindow(window_);
  window_ = SDL_CreateWindow("TRAXEL", place_.x, place_.y, place_.w, place_.h,
                             flags_);
  if (window_) x11_.Attach(window_);
  return window_ != nullptr;
}

void SdlWindow::Show() {
  // A playback says so from the start: it looks like a game and takes no
  // keys but Esc and Pause.
  if (options_.replay) ShowTitle("", false, 0);
  SDL_ShowWindow(window_);
  NoteWindowed();
  SDL_StartTextInput();
}

void SdlWindow::Close(bool mute, int volume) {
  if (window_) {
    NoteWindowed();
    SaveSettings(mute, volume);
  }
  fullUnmanaged_ = false;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  x11_.Detach();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Where the window opens and how large: as the last run left it (from the
// settings file), or N x 640 x 480 for --scale N, or the largest whole
// multiple that fits 90 % of the desktop. Never larger than the desktop
// and never off it.
SdlWindow::Place SdlWindow::PlaceWindow() {
  Place place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480};
  SDL_Rect usable{0, 0, 0, 0};
  bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
               usable.h > 0;
  int fit = known ? std::max(1, std::min(usable.w / 640, usable.h / 480)) : 16;
  int scale = options_.scale;
  if (scale > fit) {
    std::fprintf(stderr,
                 "traxel: --scale %d does not fit the desktop (%d x %d); "
                 "using --scale %d\n",
                 scale, usable.w, usable.h, fit);
    scale = fit;
  }
  if (scale <= 0) {
    scale = 1;
    if (known) {
      int k = std::min(usable.w * 9 / 10 / 640, usable.h * 9 / 10 / 480);
      scale = std::max(1, k);
    }
  }
  place.w = 640 * scale;
  place.h = 480 * scale;
  if (options_.windowWidth > 0 && options_.windowHeight > 0) {
    place.w = options_.windowWidth;
    place.h = options_.windowHeight;
    if (known) {
      place.w = std::min(place.w, usable.w);
      place.h = std::min(place.h, usable.h);
    }
  }
  if (options_.windowPlaced) {
    place.x = options_.windowX;
    place.y = options_.windowY;
    if (known) {
      // Kept on the desktop: a window placed off it (the screen it was on
      // is gone) comes back.
      place.x = std::clamp(place.x, usable.x, usable.x + usable.w - place.w);
      place.y = std::clamp(place.y, usable.y, usable.y + usable.h - place.h);
    }
  }
  return place;
}

// The window's size, place and the sound settings, kept for the next run.
void SdlWindow::SaveSettings(bool mute, int volume) {
  if (options_.configPath.empty() || !window_) return;
  PcConfig config;
  config.hasFullscreen = true;
  config.fullscreen = Full();
  if (windowedW_ > 0 && windowedH_ > 0) {
    config.hasWindowSize = true;
    config.windowWidth = windowedW_;
    config.windowHeight = windowedH_;
  }
  if (windowedKnown_) {
    config.hasWindowPosition = true;
    config.windowX = windowedX_;
    config.windowY = windowedY_;
  }
  config.hasMute = true;
  config.mute = mute;
  config.hasVolume = true;
  config.volume = volume;
  std::string error;
  if (!PcWriteConfig(options_.configPath, config, &error))
    std::fprintf(stderr, "traxel: settings not kept: %s\n", error.c_str());
}

bool SdlWindow::Full() {
  return fullUnmanaged_ ||
         (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN));
}

void SdlWindow::NoteWindowed() {
  if (!window_ || Full()) return;
  SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
  SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
  // On X a window is placed by its frame: a window manager puts the frame
  // where the window was asked to open and the window inside it, while the
  // place read back is the window's own. Kept as the frame's place, the
  // next run opens where this one was; kept as the window's, every start
  // would open the frame's title bar and border lower and further right.
  // (Without a window manager there is no frame; elsewhere SDL places and
  // reads the window alike.)
  const char* driver = SDL_GetCurrentVideoDriver();
  int top = 0, left = 0, bottom = 0, right = 0;
  if (driver && !std::strcmp(driver, "x11") &&
      SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
    windowedX_ -= left;
    windowedY_ -= top;
  }
  windowedKnown_ = true;
}

bool SdlWindow::ToggleFullscreen() {
  if (fullUnmanaged_) {
    // Out of a full screen nothing gave: the window stays as it is, a
    // window from now on.
    fullUnmanaged_ = false;
    NoteWindowed();
    return false;
  }
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!full && driver && !std::strcmp(driver, "x11") && !X11WindowManaged()) {
    // On X nothing but a window manager gives a window the whole screen:
    // without one the window stays a window, and is kept as one.
    return false;
  }
  NoteWindowed();  // the window it comes back to
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  return true;
}

void SdlWindow::ShowTitle(const std::string& note, bool paused, uint64_t now) {
  titleNote_ = !note.empty();
  if (titleNote_) titleNoteUntil_ = now + 2'000'000;
  std::string what = titleNote_ ? note : paused ? "paused" : "";
  if (options_.replay) what = what.empty() ? "replay" : "replay, " + what;
  std::string title = "TRAXEL";
  if (!what.empty()) title += " \u2014 " + what;
  if (!window_) return;
  if (!x11_.Attached()) {
    SDL_SetWindowTitle(window_, title.c_str());
    return;
  }
  // On X the title is set as UTF-8 whatever the locale, with a plain-ASCII
  // copy for clients that read only the old property.
  std::string ascii = "TRAXEL";
  if (!what.empty()) ascii += " - " + what;
  x11_.SetTitle(title, ascii);
}
