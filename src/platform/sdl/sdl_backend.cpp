// The SDL backend: the machine on virtual time, held to real time once a
// frame (pacer.h), shown in a window with its 4:3 letterboxed, crisply
// scaled picture, with the keyboard and the speaker.
//
// Index: Clock and sleep | Window and picture | Events | Audio | Backend

#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/config.h"
#include "platform/headless/headless.h"
#include "platform/pacer.h"
#include "platform/present/frame.h"
#include "platform/present/screenshot.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/x11_canvas.h"
#include "platform/speaker.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int kAudioSamples = 480;  // 10 ms per buffer
// Tone changes are known at most a frame after their virtual moment, and
// the audio callback renders the buffer that ends at its own moment: a
// change played this much later than it happened keeps its place and its
// length exactly.
constexpr uint64_t kAudioDelay =
    1'000'000 / kRetraceHz + kAudioSamples * 1'000'000ull / kSampleRate + 2000;
// After this long without a tone the audio device is closed, so a silent
// game wakes no audio thread; the next tone opens it again.
constexpr uint64_t kAudioIdleClose = 2'000'000;
// The largest picture ever drawn: a window given a larger size (by another
// client, say) is asked back to it, and nothing is drawn at the larger size.
constexpr int kMaxDrawSide = 8192;
// Screenshots: the picture at 4:3 as the window shows it, at twice the
// frame's width.
constexpr int kShotWidth = 1280, kShotHeight = 960;

// ---- Clock and sleep ----
uint64_t MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 +
         static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

// The display went away (the server died, the connection was cut, another
// client killed the window): nothing more can be shown, and every call into
// the window system would fail or hang. The program ends as if the window
// had been closed. It can only be inside a call to the window system here,
// never inside a save, so every file is whole; no shutdown work is done,
// since all of it would talk to the dead connection.
[[noreturn]] void DisplayLost() {
  PcRunAbruptEndHook();
  _exit(0);
}

int OnIoError(Display*) { DisplayLost(); }

Window ourWindow = 0;
int OnXError(Display*, XErrorEvent* e) {
  // Our window destroyed under us (by another client): the display is lost
  // to us. Other protocol errors are SDL's probing and are not fatal.
  if ((e->error_code == BadWindow || e->error_code == BadDrawable) &&
      ourWindow != 0 && e->resourceid == ourWindow)
    DisplayLost();
  return 0;
}

// Does the X server offer direct rendering (DRI3)? Without it (Xvfb, a
// remote display) OpenGL can only rasterise on the processor, and drawing
// into the window surface is cheaper than any renderer.
bool HasDirectRendering(Display* dpy) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(dpy, "DRI3", &opcode, &event, &error) != 0;
}

// Does a window manager run on this X display (one that says so, as SDL
// asks)? Full screen is the window manager's to give: asked of none, SDL
// waits a tenth of a second for it, and the window stays as it is.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
bool WindowManaged() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return true;  // SDL's connection will tell
  // The root names the manager's window, which names itself (a stale name,
  // left by a manager that is gone, names a window that is gone).
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  auto named = [&](Window w) -> Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(dpy, w, check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &left, &data) == Success &&
        data && count == 1 && format == 32)
      found = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return found;
  };
  Window wm = check != None ? named(DefaultRootWindow(dpy)) : None;
  bool managed = wm != None && named(wm) == wm;
  XSync(dpy, False);
  XSetErrorHandler(previous);
  XCloseDisplay(dpy);
  return managed;
}

// A renderer that draws with the processor: SDL's own, or OpenGL on a
// software rasteriser.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString =
      reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const char* name =
      getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : "";
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (std::strstr(name, soft)) return true;
  return false;
}

void AudioCallback(void* user, Uint8* stream, int len);

class SdlBackend : public PcBackend, private RealTimePacer::Clock {
 public:
  void Note(const std::string& note) { ShowTitle(note); }
  SdlBackend() : pacer_(this) {}
  ~SdlBackend() override;
  void Configure(const SdlOptions& options);

  bool OpenDisplay() override;
  struct WindowPlace {
    int x, y, w, h;
  };
  WindowPlace PlaceWindow();
  void SaveSettings();
  bool Full();
  void NoteWindowed();
  void CloseDisplay() override;
  uint64_t Reach(uint64_t now, uint64_t target) override {
    return pacer_.Reach(now, target);
  }
  // Input is read while sleeping, as it arrives: nothing to do here, so a
  // poll loop costs no system call.
  void Poll(uint64_t) override {}
  uint64_t WaitForInput(uint64_t now) override {
    if (options_.replay) throw ProgramExit{0};  // the recording ends here
    return pacer_.WaitForInput(now);
  }
  void ToneChanged(uint64_t at, int hz) override;

  // For the audio callback.
  void FillAudio(float* out, int n) { synth_->Render(out, n, RealNow()); }

  long presents_ = 0;
  int64_t ClockLag() {
    return static_cast<int64_t>(RealNow()) -
           static_cast<int64_t>(pacer_.ToReal(PcNow()));
  }

 private:
  // RealTimePacer::Clock
  uint64_t RealNow() override { return MonotonicMicros() - start_; }
  void SleepUntil(uint64_t until, bool wakeOnInput) override;
  void Present() override;

  void Pump();
  void HandleKey(const SDL_KeyboardEvent& e);
  void HandleEvent(const SDL_Event& e);
  void QueueLiveKey(uint64_t real, PcKeystroke key);
  void HandlePad(const SDL_Event& e);
  void DeliverPad();
  uint64_t PadWake() const;
  bool EventsQueued();
  void Relayout();
  bool UseSurface();
  bool CreateTextures();
  void DestroyTextures();
  bool BlackFrame();
  void EndBlank();
  FrameSource Shown();
  void PresentSurface(const FrameRects& changed);
  void PresentCanvas(const FrameRects& changed);
  void DrawableSize(int* w, int* h);
  void PresentTexture(const FrameRects& changed);
  void Screenshot();
  void OpenAudio();
  void ProbeAudio();
  void CloseAudio();
  void IdleAudio();
  void Pause();
  void Unpause();
  void ShowTitle(const std::string& note);

  SdlOptions options_;
  uint64_t start_ = MonotonicMicros();
  RealTimePacer pacer_;

  SDL_Window* window_ = nullptr;
  Display* xDisplay_ = nullptr;  // the X connection, when on X
  int inputFd_ = -1;             // the window system's connection, if known
  // Drawn in software, the picture is scaled into the window's own surface
  // and only the changed rectangles go to the window system.
  SDL_Surface* surface_ = nullptr;
  X11Canvas canvas_;  // on X: instead of the surface
  CrispScaler scaler_;
  std::vector<SDL_Rect> sent_;
  // On a graphics card: textures, the picture and a whole-multiple
  // pre-scale of it, scaled smoothly to the window.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* prescale_ = nullptr;
  ShownFrame frame_;           // the picture as last presented
  uint64_t videoSeen_ = 0;     // PcTakeVideoRows' mark
  bool dirty_ = true;          // the whole window needs painting
  bool painted_ = false;       // the window has shown its first picture
  bool blank_ = false;         // the X server keeps the window black
  bool relayout_ = false;      // the window's size may have changed
  bool textExpected_ = false;  // the last key press waits for its text

  SDL_AudioDeviceID audio_ = 0;
  std::unique_ptr<SpeakerSynth> synth_;
  uint64_t lastToneReal_ = 0;  // real time the last tone change plays
  bool audioKnown_ = false;    // the device was tried once

  int drawW_ = 0, drawH_ = 0;          // the window's real size, laid out for
  int windowedW_ = 0, windowedH_ = 0;  // the window when last not full
  int windowedX_ = 0, windowedY_ = 0;  // screen
  bool windowedKnown_ = false;
  // Asked for full screen where no window manager could give it: the
  // window opened as a window would, and counts as full until Alt-Enter.
  bool fullUnmanaged_ = false;
  bool muteAsked_ = false;  // muted by the player, not for want of a device
  std::array<uint32_t, 16> dimmed_{};  // the colours shown while paused

  // Game controllers, by joystick instance; their events are read with the
  // window's, and at least once a frame while one is plugged in (half a
  // second apart otherwise, to notice one being plugged in).
  struct Pad {
    SDL_GameController* controller;
    GamepadMapper mapper;
  };
  std::map<SDL_JoystickID, Pad> pads_;
  std::vector<PadOutcome> padOut_;
  bool padsReady_ = false;
  uint64_t lastPump_ = 0;        // real time
  uint64_t titleNoteUntil_ = 0;  // real time a note in the title goes
  bool titleNote_ = false;
};

// Sleeps on the window system's connection, so the process wakes when it
// has something to say and at `until`, and at no other time.
void SdlBackend::SleepUntil(uint64_t until, bool wakeOnInput) {
  bool readable = false;
  for (;;) {
    PcCheckSignal();
    if (readable || EventsQueued() || PadWake() <= RealNow()) {
      readable = false;
      Pump();
      if (wakeOnInput) return;
    }
    uint64_t now = RealNow();
    if (titleNote_ && now >= titleNoteUntil_) ShowTitle("");
    if (now >= until) return;
    // A note in the title bar goes at its time even in a long sleep.
    uint64_t wake = titleNote_ ? std::min(until, titleNoteUntil_) : until;
    wake = std::min(wake, PadWake());
    if (inputFd_ >= 0) {
      timespec ts{};
      timespec* timeout = nullptr;
      if (wake != UINT64_MAX) {
        ts.tv_sec = static_cast<time_t>((wake - now) / 1'000'000);
        ts.tv_nsec = static_cast<long>((wake - now) % 1'000'000) * 1000;
        timeout = &ts;
      }
      pollfd p{inputFd_, POLLIN, 0};
      // A signal ends the sleep (EINTR) and is acted on at the top; a
      // connection that broke reads as readable, and reading it finds out.
      readable = ppoll(&p, 1, timeout, nullptr) > 0;
    } else {
      // No connection to watch (not X): SDL's own wait, in slices.
      uint64_t left = wake - now;
      int ms = static_cast<int>(std::min<uint64_t>(left / 1000 + 1, 10));
      if (window_) {
        readable = SDL_WaitEventTimeout(nullptr, ms) != 0;
      } else {
        timespec ts{0,
                    static_cast<long>(std::min<uint64_t>(left, 10'000)) * 1000};
        nanosleep(&ts, nullptr);
      }
    }
  }
}

// Events already read, in SDL's queue or in Xlib's (read along with the
// reply to a present): looking costs no system call.
bool SdlBackend::EventsQueued() {
  if (!window_) return false;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  return xDisplay_ && XEventsQueued(xDisplay_, QueuedAlready) > 0;
}

// ---- Window and picture ----
// Where the window opens and how large: as the last run left it (from the
// settings file), or N x 640 x 480 for --scale N, or the largest whole
// multiple that fits 90 % of the desktop. Never larger than the desktop
// and never off it.
SdlBackend::WindowPlace SdlBackend::PlaceWindow() {
  WindowPlace place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480};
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
void SdlBackend::SaveSettings() {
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
  config.mute = muteAsked_;
  config.hasVolume = true;
  config.volume = options_.volume;
  std::string error;
  if (!PcWriteConfig(options_.configPath, config, &error))
    std::fprintf(stderr, "traxel: settings not kept: %s\n", error.c_str());
}

bool SdlBackend::Full() {
  return fullUnmanaged_ ||
         (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN));
}

// Notes the window's size and place while it is not full screen.
void SdlBackend::NoteWindowed() {
  if (!window_ || Full()) return;
  SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
  SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
  windowedKnown_ = true;
}

bool SdlBackend::OpenDisplay() {
  if (window_) return true;
  // The program's time runs on while the window opens: its first frames,
  // which could only show what the window's first picture shows, pass
  // meanwhile, and the first thing seen or heard comes no later for the
  // opening (as long as it fits in them; if not, it comes as soon as the
  // window is up, and nothing is hurried). See the pacer.
  pacer_.ResyncUnseen(PcNow());
  // Without any sign of a Wayland session, trying Wayland only makes its
  // library complain on stderr.
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("WAYLAND_DISPLAY") &&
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
  WindowPlace place = PlaceWindow();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  fullUnmanaged_ = options_.fullscreen && driver &&
                   !std::strcmp(driver, "x11") && !WindowManaged();
  if (options_.fullscreen && !fullUnmanaged_)
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("TRAXEL", place.x, place.y, place.w, place.h,
                             flags | SDL_WINDOW_HIDDEN);
  if (!window_) {
    CloseDisplay();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  inputFd_ = -1;
  xDisplay_ = nullptr;
  if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    xDisplay_ = wm.info.x11.display;
    ourWindow = wm.info.x11.window;
    inputFd_ = ConnectionNumber(xDisplay_);
    XSetIOErrorHandler(OnIoError);
    XSetErrorHandler(OnXError);
  }
  // How to draw: where the display can only rasterise on the processor,
  // straight into the window surface, without loading OpenGL at all.
  // Otherwise the renderer SDL prefers (honouring SDL_RENDER_DRIVER), and
  // still the surface when that renderer turns out to be a software one.
  bool askedRenderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  bool drawn = false;
  if (!askedRenderer && xDisplay_ && !HasDirectRendering(xDisplay_))
    drawn = UseSurface();
  if (!drawn) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ && !askedRenderer && RendersInSoftware(renderer_)) {
      // A renderer leaves its mark on a window: it is made anew.
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      SDL_DestroyWindow(window_);
      window_ = SDL_CreateWindow("TRAXEL", place.x, place.y, place.w, place.h,
                                 flags | SDL_WINDOW_HIDDEN);
      if (window_ && SDL_GetWindowWMInfo(window_, &wm) &&
          wm.subsystem == SDL_SYSWM_X11)
        ourWindow = wm.info.x11.window;
      drawn = window_ && UseSurface();
      if (window_ && !drawn) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (!drawn) drawn = renderer_ && CreateTextures();
  }
  if (!drawn) {
    CloseDisplay();
    return false;
  }
  // The window's first picture: the machine as it was when the window was
  // asked for. When that is all black (as at every start), the X server
  // paints it, as it maps the window and at any exposure, until the picture
  // changes (memory shared with it starts out black as well): nothing is
  // drawn or sent for it.
  blank_ = canvas_.IsOpen() && BlackFrame();
  if (blank_) XSetWindowBackground(xDisplay_, ourWindow, 0);
  SDL_ShowWindow(window_);
  NoteWindowed();
  SDL_StartTextInput();
  dirty_ = true;
  Present();
  painted_ = true;
  // Once the window shows: the sound device, and the controllers,
  // hot-plugging included (it takes a look at every input device); none
  // to be had means none.
  ProbeAudio();
  padsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return true;
}

void SdlBackend::CloseDisplay() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  if (padsReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  padsReady_ = false;
  if (window_) {
    NoteWindowed();
    SaveSettings();
  }
  fullUnmanaged_ = false;
  painted_ = false;
  blank_ = false;
  canvas_.Close();
  DestroyTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  surface_ = nullptr;  // went with the window
  ourWindow = 0;
  xDisplay_ = nullptr;
  inputFd_ = -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The largest size worth drawing at: that of the largest display (twice
// it on a display with more pixels than points), within kMaxDrawSide.
void LargestDisplay(int* w, int* h) {
  *w = 640;
  *h = 480;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    *w = std::max(*w, r.w * 2);
    *h = std::max(*h, r.h * 2);
  }
  *w = std::min(*w, kMaxDrawSide);
  *h = std::min(*h, kMaxDrawSide);
}

// Takes the window's surface for drawing, when it is one to write 0xRRGGBB
// pixels into and of a size worth drawing. False (and nothing taken)
// otherwise.
bool SdlBackend::UseSurface() {
  surface_ = nullptr;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  int maxW = 0, maxH = 0;
  LargestDisplay(&maxW, &maxH);
  if (w > maxW || h > maxH) {
    // Never drawn larger than the largest display could show: the window
    // is asked back to that, and taken when it comes.
    SDL_SetWindowSize(window_, std::min(w, maxW), std::min(h, maxH));
    return true;
  }
  // On X, memory of our own shared with the server, sent without waiting
  // for a reply; SDL's own window surface elsewhere (or where memory cannot
  // be shared).
  DrawableSize(&drawW_, &drawH_);
  canvas_.Close();
  if (xDisplay_ && canvas_.Open(xDisplay_, ourWindow, std::min(drawW_, maxW),
                                std::min(drawH_, maxH))) {
    FrameRect box = LetterboxRect(canvas_.Width(), canvas_.Height());
    scaler_.Configure(box.w, box.h);
    dirty_ = true;
    return true;
  }
  Uint32 format = SDL_GetWindowPixelFormat(window_);
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
    return false;
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000u ||
      s->format->Gmask != 0xFF00u || s->format->Bmask != 0xFFu)
    return false;
  surface_ = s;
  FrameRect box = LetterboxRect(std::min(drawW_, s->w), std::min(drawH_, s->h));
  scaler_.Configure(box.w, box.h);
  dirty_ = true;
  return true;
}

// From the first picture drawn (or a new size) on, what the window shows
// is drawn, and nothing of it is the X server's to paint.
void SdlBackend::EndBlank() {
  if (!blank_) return;
  blank_ = false;
  XSetWindowBackgroundPixmap(xDisplay_, ourWindow, None);
}

// After a change of size (or of full screen), everything is laid out again
// from the size the window really has now.
void SdlBackend::Relayout() {
  relayout_ = false;
  dirty_ = true;
  EndBlank();
  if (!renderer_) {
    UseSurface();
  } else {
    CreateTextures();
  }
}

bool SdlBackend::CreateTextures() {
  DestroyTextures();
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                               SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                               kScreenHeight);
  if (!picture_) return false;
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  frame_.Invalidate();  // the new texture holds nothing yet
  // The pre-scale target: a whole multiple of 640 x 350 at least as large as
  // the 4:3 area it is shown in, scaled down smoothly from there.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  FrameRect box =
      LetterboxRect(std::min(outW, kMaxDrawSide), std::min(outH, kMaxDrawSide));
  int sx = std::clamp((box.w + kScreenWidth - 1) / kScreenWidth, 1, 8);
  int sy = std::clamp((box.h + kScreenHeight - 1) / kScreenHeight, 1, 8);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (!software && SDL_RenderTargetSupported(renderer_) && (sx > 1 || sy > 1)) {
    prescale_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_TARGET, kScreenWidth * sx,
                                  kScreenHeight * sy);
    if (prescale_) SDL_SetTextureScaleMode(prescale_, SDL_ScaleModeLinear);
  }
  if (!prescale_ && !software)
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeLinear);
  return true;
}

void SdlBackend::DestroyTextures() {
  if (prescale_) SDL_DestroyTexture(prescale_);
  if (picture_) SDL_DestroyTexture(picture_);
  prescale_ = picture_ = nullptr;
}

// Converts the machine's picture: is all of it black?
bool SdlBackend::BlackFrame() {
  frame_.Update(PcVideoMemory(), PcPaletteRegisters(), PcDacTable());
  return frame_.AllBlack();
}

// The picture to show: the frame, or while paused the frame in dimmed
// colours (the presenter's, not the machine's: nothing of the game's state
// changes).
FrameSource SdlBackend::Shown() {
  if (!pacer_.Frozen()) return FrameSource(frame_);
  const std::array<uint32_t, 16>& lut = frame_.Lut();
  for (int c = 0; c < 16; ++c)
    dimmed_[c] = 0xFF000000u |
                 (((lut[c] >> 1) & 0x7F7F7Fu) - ((lut[c] >> 3) & 0x1F1F1Fu));
  return FrameSource(frame_.Colours(), dimmed_.data());
}

// Shows the frame as the machine has it now, when anything of it changed.
void SdlBackend::Present() {
  IdleAudio();
  if (!window_) return;
  if (relayout_) Relayout();
  // Nothing to draw into (yet)?
  if (!surface_ && !picture_ && !canvas_.IsOpen()) return;
  // One pass finds what changed and converts it; nothing changed, nothing
  // else is done.
  PcRowColumns written[kScreenHeight];
  PcTakeVideoRows(&videoSeen_, written);
  const FrameRects& changed = frame_.Update(
      PcVideoMemory(), PcPaletteRegisters(), PcDacTable(), written);
  // A change that shows no different colour anywhere (drawn and undone, a
  // DAC entry no register picks) is no new picture.
  if (!dirty_ && changed.empty()) return;
  if (blank_ && changed.empty()) {
    dirty_ = false;
    return;
  }
  EndBlank();
  if (painted_ && !changed.empty()) pacer_.Seen(PcNow());
  if (canvas_.IsOpen()) {
    PresentCanvas(changed);
  } else if (surface_) {
    PresentSurface(changed);
  } else {
    PresentTexture(changed);
  }
  dirty_ = false;
  ++presents_;
}

// The size the window really has. Without a window manager, SDL's idea of
// it and the window itself part after a change of full screen (the window
// stays as it was): the picture is laid out for what is really there.
void SdlBackend::DrawableSize(int* w, int* h) {
  SDL_GetWindowSizeInPixels(window_, w, h);
  XWindowAttributes a{};
  if (xDisplay_ && XGetWindowAttributes(xDisplay_, ourWindow, &a) &&
      a.width > 0 && a.height > 0) {
    *w = a.width;
    *h = a.height;
  }
}

void SdlBackend::PresentCanvas(const FrameRects& changed) {
  FrameRect box = LetterboxRect(canvas_.Width(), canvas_.Height());
  uint32_t* base = canvas_.Pixels();
  int pitch = canvas_.Pitch();
  if (dirty_) {
    for (int y = 0; y < canvas_.Height(); ++y)
      std::fill_n(base + static_cast<size_t>(y) * pitch, canvas_.Width(), 0u);
    scaler_.Configure(box.w, box.h);
  }
  const FrameRects& out = scaler_.Scale(
      Shown(), changed, base + box.y * pitch + box.x, pitch, &frame_);
  if (dirty_) {
    canvas_.Send(0, 0, canvas_.Width(), canvas_.Height());
  } else {
    for (const FrameRect& r : out)
      canvas_.Send(box.x + r.x, box.y + r.y, r.w, r.h);
  }
  canvas_.Flush();
}

void SdlBackend::PresentSurface(const FrameRects& changed) {
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
  FrameRect box = LetterboxRect(std::min(drawW_, surface_->w),
                                std::min(drawH_, surface_->h));
  auto* base = static_cast<uint8_t*>(surface_->pixels);
  int pitch = surface_->pitch / 4;  // pixels
  if (dirty_) {
    // The whole window: black bars, and the picture scaled afresh.
    for (int y = 0; y < surface_->h; ++y)
      std::memset(base + y * surface_->pitch, 0, surface_->w * 4u);
    scaler_.Configure(box.w, box.h);
  }
  auto* origin = reinterpret_cast<uint32_t*>(base) + box.y * pitch + box.x;
  const FrameRects& out =
      scaler_.Scale(Shown(), changed, origin, pitch, &frame_);
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  if (dirty_) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  sent_.clear();
  for (const FrameRect& r : out)
    sent_.push_back({box.x + r.x, box.y + r.y, r.w, r.h});
  if (!sent_.empty())
    SDL_UpdateWindowSurfaceRects(window_, sent_.data(),
                                 static_cast<int>(sent_.size()));
}

void SdlBackend::PresentTexture(const FrameRects& changed) {
  for (const FrameRect& c : changed) {
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_UpdateTexture(picture_, &r, frame_.Pixels() + c.y * kScreenWidth + c.x,
                      kScreenWidth * 4);
  }
  // Paused, the picture is shown dimmed; video memory is not touched.
  Uint8 level = pacer_.Frozen() ? 110 : 255;
  SDL_SetTextureColorMod(prescale_ ? prescale_ : picture_, level, level, level);
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  FrameRect box = LetterboxRect(outW, outH);
  SDL_Rect dest{box.x, box.y, box.w, box.h};
  SDL_Texture* source = picture_;
  if (prescale_) {
    SDL_SetRenderTarget(renderer_, prescale_);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    source = prescale_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &dest);
  SDL_RenderPresent(renderer_);
}

// F12: the picture as shown, at 4:3 and crisp as the window shows it (the
// 640 x 350 frame itself with --raw-screenshots), confirmed in the title.
void SdlBackend::Screenshot() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char name[64];
  std::strftime(name, sizeof name, "traxel-%Y%m%d-%H%M%S.png", &tm);
  bool ok = options_.rawScreenshots
                ? PcWriteScreenPng(name)
                : PcWriteShownPng(name, kShotWidth, kShotHeight);
  if (!ok) {  // the writer said why on stderr
    ShowTitle(std::string("could not save ") + name);
    return;
  }
  ShowTitle(std::string("saved ") + name);
}

// The window's title: "TRAXEL", with "paused" while the machine is, or a
// note for two seconds.
void SdlBackend::ShowTitle(const std::string& note) {
  titleNote_ = !note.empty();
  if (titleNote_) titleNoteUntil_ = RealNow() + 2'000'000;
  std::string what = titleNote_ ? note : pacer_.Frozen() ? "paused" : "";
  std::string title = "TRAXEL";
  if (!what.empty()) title += " \u2014 " + what;
  if (!window_) return;
  if (!xDisplay_) {
    SDL_SetWindowTitle(window_, title.c_str());
    return;
  }
  // On X the title is set here as UTF-8 whatever the locale (through the
  // locale, Xlib garbles the dash in a plain C locale), with a plain-ASCII
  // copy for clients that read only the old property.
  std::string ascii = "TRAXEL";
  if (!what.empty()) ascii += " - " + what;
  Atom utf8 = XInternAtom(xDisplay_, "UTF8_STRING", False);
  Atom netName = XInternAtom(xDisplay_, "_NET_WM_NAME", False);
  XChangeProperty(xDisplay_, ourWindow, netName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XChangeProperty(xDisplay_, ourWindow, XA_WM_NAME, XA_STRING, 8,
                  PropModeReplace,
                  reinterpret_cast<const unsigned char*>(ascii.data()),
                  static_cast<int>(ascii.size()));
  XFlush(xDisplay_);
}

// ---- Pause ----
// The Pause key freezes the machine as the PC's BIOS did: nothing moves,
// no time passes for the program, the speaker falls silent, until the next
// key, which is swallowed. A window that loses focus pauses the same way.
void SdlBackend::Pause() {
  if (pacer_.Frozen()) return;
  pacer_.Freeze();
  if (synth_) synth_->Silence(RealNow());
  dirty_ = true;
  if (!titleNote_) ShowTitle("");
}

void SdlBackend::Unpause() {
  if (!pacer_.Frozen()) return;
  pacer_.Resume();
  if (synth_ && PcCurrentTone() != 0)
    synth_->Change(pacer_.ToReal(PcNow()) + kAudioDelay, PcCurrentTone());
  dirty_ = true;
  if (!titleNote_) ShowTitle("");
}

// ---- Events ----
bool IsModifier(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) ||
         s == SDL_SCANCODE_CAPSLOCK || s == SDL_SCANCODE_NUMLOCKCLEAR ||
         s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
}

// Reads the window system once, then takes what came from SDL's queue
// without reading again for each event.
void SdlBackend::Pump() {
  if (!window_) return;
  lastPump_ = RealNow();
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    HandleEvent(e);
  if (!pads_.empty()) {
    for (auto& [id, pad] : pads_) pad.mapper.Tick(SDL_GetTicks(), &padOut_);
    DeliverPad();
  }
}

// When the controllers want the events read next: a frame after the last
// read while one is plugged in, half a second otherwise.
uint64_t SdlBackend::PadWake() const {
  if (!padsReady_ || !window_) return UINT64_MAX;
  uint64_t every = pads_.empty() ? 500'000 : 1'000'000 / kRetraceHz;
  return lastPump_ + every;
}

void SdlBackend::HandlePad(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (!c) return;
      SDL_JoystickID id =
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (pads_.count(id)) {
        SDL_GameControllerClose(c);
        return;
      }
      pads_.emplace(id, Pad{c, GamepadMapper()});
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(e.cdevice.which);
      if (it == pads_.end()) return;
      SDL_GameControllerClose(it->second.controller);
      pads_.erase(it);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = pads_.find(e.cbutton.which);
      if (it == pads_.end()) return;
      if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        it->second.mapper.ButtonDown(e.cbutton.button, e.cbutton.timestamp,
                                     &padOut_);
      } else {
        it->second.mapper.ButtonUp(e.cbutton.button, e.cbutton.timestamp,
                                   &padOut_);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(e.caxis.which);
      if (it == pads_.end()) return;
      it->second.mapper.AxisMotion(e.caxis.axis, e.caxis.value,
                                   e.caxis.timestamp, &padOut_);
      break;
    }
    default:
      return;
  }
  DeliverPad();
}

// What the controllers gave, as the keyboard's would be: the pause rules,
// the replay's, then into the buffer at the moment it happened.
void SdlBackend::DeliverPad() {
  uint32_t ticks = SDL_GetTicks();
  uint64_t real = RealNow();
  for (const PadOutcome& o : padOut_) {
    if (pacer_.Frozen()) {
      if (!o.repeat) Unpause();
      continue;
    }
    if (o.action == PadAction::kPause) {
      Pause();
      continue;
    }
    if (options_.replay) {
      if (o.key.ascii == 27) throw ProgramExit{0};
      continue;
    }
    uint64_t ago = static_cast<uint64_t>(ticks - o.ms) * 1000;
    uint64_t at = real > ago ? real - ago : 0;
    QueueLiveKey(at, o.key);
  }
  padOut_.clear();
}

// A key the player pressed at real time `real`, on its way to the buffer
// (dropped when that is full at its moment, as at the PC).
void SdlBackend::QueueLiveKey(uint64_t real, PcKeystroke key) {
  PcQueueKey(pacer_.ToVirtual(real), key, false);
  pacer_.KeyArrived(real);
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window ends the program at once. Nothing is being
      // written during a platform call, so every file is left whole.
      throw ProgramExit{0};
    case SDL_KEYDOWN:
      HandleKey(e.key);
      break;
    case SDL_TEXTINPUT:
      if (textExpected_ && !options_.replay) {
        textExpected_ = false;
        PcKeystroke key;
        if (MapText(e.text.text, &key)) QueueLiveKey(RealNow(), key);
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        // Releases happen elsewhere while the window has no focus: forget
        // held modifiers so Alt is never left stuck down.
        SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() &
                                                (KMOD_NUM | KMOD_CAPS)));
        textExpected_ = false;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && options_.focusPause)
          Pause();
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) relayout_ = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_MOVED)
        NoteWindowed();
      dirty_ = true;
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      HandlePad(e);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      relayout_ = true;
      dirty_ = true;
      break;
    default:
      break;
  }
}

void SdlBackend::HandleKey(const SDL_KeyboardEvent& e) {
  if (pacer_.Frozen()) {
    // The key that ends a pause is swallowed, text and all. A modifier
    // pressed alone (reaching for Alt-Tab, say) does not end it.
    textExpected_ = false;
    if (!IsModifier(e.keysym.scancode) && !e.repeat) Unpause();
    return;
  }
  if (e.keysym.scancode == SDL_SCANCODE_PAUSE) {
    textExpected_ = false;
    Pause();
    return;
  }
  KeyModifiers mods;
  mods.shift = (e.keysym.mod & KMOD_SHIFT) != 0;
  mods.ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
  // AltGr (reported as Mode on some layouts) types characters, not Alt keys.
  mods.alt = (e.keysym.mod & KMOD_ALT) != 0 && !(e.keysym.mod & KMOD_MODE);
  mods.numLock = (e.keysym.mod & KMOD_NUM) != 0;
  KeyOutcome out = MapKeyDown(e.keysym.scancode, e.keysym.sym, mods);
  // A press that is not a text key swallows any text it brings along, so
  // one press never makes two keystrokes.
  textExpected_ = out.action == KeyAction::kText;
  switch (out.action) {
    case KeyAction::kKeystroke:
      if (options_.replay) {
        // The recording plays; the player's Esc stops it.
        if (out.key.ascii == 27) throw ProgramExit{0};
        break;
      }
      QueueLiveKey(RealNow(), out.key);
      break;
    case KeyAction::kFullscreen:
      if (!e.repeat && fullUnmanaged_) {
        // Out of a full screen nothing gave: the window stays as it is,
        // a window from now on.
        fullUnmanaged_ = false;
        NoteWindowed();
      } else if (!e.repeat) {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window_,
                                full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        relayout_ = true;
      }
      break;
    case KeyAction::kScreenshot:
      if (!e.repeat) Screenshot();
      break;
    default:
      break;
  }
}

// ---- Audio ----
// Runs on SDL's audio thread.
void AudioCallback(void* user, Uint8* stream, int len) {
  static_cast<SdlBackend*>(user)->FillAudio(
      reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

// Sound libraries write their troubles to stderr (without a sound card,
// ALSA's configuration alone prints eight lines): none of that is the
// player's business, so stderr is closed to them while the device opens.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

void SdlBackend::OpenAudio() {
  if (audio_ || options_.mute) return;
  QuietStderr quiet;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return;
  if (!synth_) {
    synth_ = std::make_unique<SpeakerSynth>(kSampleRate);
    synth_->SetVolume(static_cast<float>(options_.volume) / 100.0f);
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioSamples;
  want.callback = AudioCallback;
  want.userdata = this;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_) SDL_PauseAudioDevice(audio_, 0);
}

void SdlBackend::CloseAudio() {
  // The audio thread stops before the synth it reads could go away.
  if (audio_) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
}

void SdlBackend::ToneChanged(uint64_t at, int hz) {
  if (options_.mute) return;
  pacer_.Seen(at);  // heard
  uint64_t real = pacer_.ToReal(at) + kAudioDelay;
  lastToneReal_ = real;
  if (!audio_ && hz > 0) OpenAudio();
  if (synth_) synth_->Change(real, hz);
}

// Once the speaker has been silent a while, the device is closed: a silent
// game then wakes no audio thread at all.
void SdlBackend::IdleAudio() {
  if (!audio_ || PcCurrentTone() != 0) return;
  if (RealNow() < lastToneReal_ + kAudioIdleClose) return;
  CloseAudio();
}

void SdlBackend::Configure(const SdlOptions& options) {
  options_ = options;
  muteAsked_ = options.mute;
  if (options_.volume <= 0) options_.mute = true;
  pacer_.Resync(0);
}

// No audio device means silence, never an error. It is opened once the
// window shows, to know (not before: the first frame need not wait for it),
// and again whenever a tone comes after a silence (or before that).
void SdlBackend::ProbeAudio() {
  if (audioKnown_ || options_.mute) return;
  audioKnown_ = true;
  if (!audio_) OpenAudio();
  if (audio_) return;
  synth_.reset();
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  options_.mute = true;
  // One line, and only in a game that really started: without a display
  // the game's own "Graphics error" is all that is said.
  std::fputs("traxel: no sound device, playing silently\n", stderr);
}

SdlBackend::~SdlBackend() {
  CloseAudio();
  CloseDisplay();
  SDL_Quit();
}

SdlBackend backend;

}  // namespace

// ---- Backend ----
long PcSdlPresentCount() { return backend.presents_; }
int64_t PcSdlClockLagMicros() { return backend.ClockLag(); }
void PcSdlShowNote(const std::string& note) { backend.Note(note); }

void PcUseSdl(const SdlOptions& options) {
  PcInstallBackend(&backend);
  PcSetClockStart(PcRealTimeOfDayMicros());
  backend.Configure(options);
}
