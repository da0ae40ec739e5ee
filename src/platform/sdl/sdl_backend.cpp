// The SDL backend: the window with its 4:3 letterboxed, crisply scaled
// picture, the keyboard, the speaker and real-time waits.
//
// Index: Clock and waits | Window and picture | Events | Audio | Backend

#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/sdl/frame.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/speaker.h"

namespace {

constexpr int kSampleRate = 48000;
constexpr int kAudioSamples = 512;  // about 10.7 ms per buffer

// ---- Clock and waits ----
uint64_t MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 +
         static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

// Sleeps until the absolute monotonic time `micros` (never earlier).
void SleepUntil(uint64_t micros) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(micros / 1'000'000);
  ts.tv_nsec = static_cast<long>(micros % 1'000'000) * 1000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) ==
         EINTR) {
  }
}

// How close to the end of a wait we stop sleeping and finish by polling the
// clock, to take the kernel's wake-up time out of the lateness.
constexpr uint64_t kSpinMicros = 50;
// Events are read as soon as the window system sends something, and at
// least this often whatever it sends (SDL keeps timers of its own there).
constexpr uint64_t kPumpMicros = 8000;
// Where there is no connection to watch, they are read at most this often.
constexpr uint64_t kPumpEvery = 500;
// The connection is looked at at most this often between sleeps.
constexpr uint64_t kLookEvery = 300;

// The connection has something to read.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

void AudioCallback(void* user, Uint8* stream, int len);

// A renderer that draws with the processor: SDL's own, or OpenGL on a
// software rasteriser (as under Xvfb, or without a graphics driver).
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  // The renderer's context is the current one right after its creation.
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

class SdlBackend : public PcBackend {
 public:
  ~SdlBackend() override;
  void Configure(const SdlOptions& options);

  bool OpenDisplay() override;
  void CloseDisplay() override;
  void WaitRetrace() override;
  void Delay(int ms) override {
    WaitUntil(Now() + static_cast<uint64_t>(ms) * 1000);
  }
  uint64_t Micros() override { return Now(); }
  PcTimeOfDay TimeOfDay() override;
  void SetTone(int hz) override {
    if (synth_) synth_->Change(Now(), hz);
  }
  void Poll() override { Pump(); }
  // A poll loop's millisecond needs no precision: it is all sleep, and it
  // is where a loop that never waits gets its picture presented.
  void IdlePoll() override {
    uint64_t end = Now() + 1000;
    MaybePresent(UINT64_MAX);
    WaitUntil(end, 0);
  }
  void WaitForKey() override;

  // For the audio callback.
  void FillAudio(float* out, int n) { synth_->Render(out, n, Now()); }

 private:
  uint64_t Now() const { return MonotonicMicros() - start_; }
  // Frame index of a moment: 70 frames a second since the start.
  static uint64_t FrameOf(uint64_t micros) {
    return micros * kRetraceHz / 1'000'000;
  }
  static uint64_t FrameStart(uint64_t frame) {
    return (frame * 1'000'000 + kRetraceHz - 1) / kRetraceHz;
  }
  // Waits until `target`, pumping events and presenting meanwhile; the
  // last `spin` microseconds are polled rather than slept.
  void WaitUntil(uint64_t target, uint64_t spin = kSpinMicros);
  void SleepOrInput(uint64_t until);
  void Pump();
  void HandleKey(const SDL_KeyboardEvent& e);
  void HandleEvent(const SDL_Event& e);
  bool PictureChanged() const;
  void MaybePresent(uint64_t deadline);
  void Present();
  void PresentSurface(const FrameRects& changed);
  void PresentTexture(const FrameRects& changed);
  void Screenshot();
  bool UseSurface();
  bool CreateTextures();
  void DestroyTextures();

  SdlOptions options_;
  uint64_t start_ = MonotonicMicros();

  SDL_Window* window_ = nullptr;
  // Where the window is drawn by a renderer in software, the picture is
  // scaled here and only the changed rectangle goes to the window system.
  SDL_Surface* surface_ = nullptr;  // the window's own, when so
  CrispScaler scaler_;              // into the surface's letterbox area
  std::vector<SDL_Rect> sent_;      // the window rectangles of a present
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;   // 640 x 350, filled from video memory
  SDL_Texture* prescale_ = nullptr;  // whole multiple of it, nearest
  int prescaleW_ = 0, prescaleH_ = 0;
  ShownFrame frame_;   // the picture as last presented
  bool dirty_ = true;  // the window needs painting whatever changed
  uint64_t lastPresentFrame_ = 0;
  bool presentedOnce_ = false;
  uint64_t presentCost_ = 1000;  // microseconds, a running estimate
  int warmUp_ = 0;               // presents still left out of the estimate
  int framesSkipped_ = 0;        // frames a due present found no time in

 public:
  long presents_ = 0;

 private:
  bool textExpected_ = false;  // the last key press waits for its text
  uint64_t lastPump_ = 0;
  int inputFd_ = -1;           // the window system's connection, when known
  uint64_t lastLook_ = 0;      // when it was last seen to have nothing
  bool inputWaiting_ = false;  // it has sent something not yet read

  SDL_AudioDeviceID audio_ = 0;
  std::unique_ptr<SpeakerSynth> synth_;
};

void SdlBackend::WaitUntil(uint64_t target, uint64_t spin) {
  for (;;) {
    Pump();
    uint64_t now = Now();
    if (now >= target) return;
    MaybePresent(target);
    now = Now();
    if (now >= target) return;
    if (target - now > spin) {
      // Awake at each frame's start too, so a changed picture is presented
      // as the frame begins, not some milliseconds into it.
      SleepOrInput(std::min(
          {target - spin, now + kPumpMicros, FrameStart(FrameOf(now) + 1)}));
      continue;
    }
    // The last stretch: poll the clock, yielding the core between looks.
    while (Now() < target) sched_yield();
    return;
  }
}

// Sleeps until `until` on the program's clock, or until the window system
// sends something. A sleep never ends early; it ends late by the kernel's
// wake-up time, some tens of microseconds with a small timer slack.
void SdlBackend::SleepOrInput(uint64_t until) {
  if (inputFd_ < 0) {
    SleepUntil(start_ + until);
    return;
  }
  // Events a present read along with its reply are in no socket any more:
  // they are taken (the caller pumps) before sleeping.
  uint64_t now = Now();
  if (until <= now || inputWaiting_) return;
  timespec ts;
  ts.tv_sec = static_cast<time_t>((until - now) / 1'000'000);
  ts.tv_nsec = static_cast<long>((until - now) % 1'000'000) * 1000;
  pollfd p{inputFd_, POLLIN, 0};
  if (ppoll(&p, 1, &ts, nullptr) > 0) {
    inputWaiting_ = true;
  } else {
    lastLook_ = Now();
  }
}

void SdlBackend::WaitRetrace() {
  // The picture drawn before the retrace is presented while waiting for it
  // (once per frame, when there is time), so the wait itself ends on time.
  WaitUntil(FrameStart(FrameOf(Now()) + 1));
}

PcTimeOfDay SdlBackend::TimeOfDay() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  return {tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(ts.tv_nsec / 10'000'000)};
}

void SdlBackend::WaitForKey() {
  // Sleep in the event queue until something comes or the next frame is due.
  MaybePresent(UINT64_MAX);
  uint64_t now = Now();
  uint64_t untilFrame = FrameStart(FrameOf(now) + 1) - now;
  int timeout =
      static_cast<int>(std::clamp<uint64_t>(untilFrame / 1000 + 1, 1, 15));
  SDL_Event e;
  if (window_ && SDL_WaitEventTimeout(&e, timeout)) {
    HandleEvent(e);
  } else if (!window_) {
    SleepUntil(start_ + now + 10'000);
  }
}

// ---- Window and picture ----
bool SdlBackend::OpenDisplay() {
  if (window_) return true;
  // No display: the game says "Graphics error" itself, and nothing else is
  // printed, as in the original.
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
  // No blocking vsync: presenting must never lengthen a wait.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // A window surface goes to the window system as it is (X: shared
  // memory), not through a texture of a renderer of SDL's own choosing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int scale = options_.scale;
  if (scale <= 0) {
    // The largest whole multiple of 640 x 480 within 90 % of the desktop.
    SDL_DisplayMode mode;
    scale = 1;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      int k = std::min(mode.w * 9 / 10 / 640, mode.h * 9 / 10 / 480);
      scale = std::max(1, k);
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  auto open = [&](Uint32 more) {
    window_ = SDL_CreateWindow("TRAXEL", SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                               flags | more);
    if (window_) SDL_SetWindowMinimumSize(window_, 320, 240);
  };
  // The window opens hidden until it is known how it will be drawn.
  open(SDL_WINDOW_HIDDEN);
  if (window_) {
    // Any renderer: SDL prefers an accelerated one and honours the
    // SDL_RENDER_DRIVER hint. Render targets are checked for later.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) &&
      RendersInSoftware(renderer_)) {
    // A renderer that works on the processor redraws and sends the whole
    // window every frame. Drawn here instead, only what changed is sent.
    // A renderer leaves its mark on a window, so it is made anew.
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    open(0);
    if (window_ && !UseSurface())
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (!window_ || (!surface_ && (!renderer_ || !CreateTextures()))) {
    CloseDisplay();
    return false;
  }
  SDL_ShowWindow(window_);
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  inputFd_ = -1;
  if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11)
    inputFd_ = ConnectionNumber(wm.info.x11.display);
  SDL_StartTextInput();
  dirty_ = true;
  Present();
  return true;
}

void SdlBackend::CloseDisplay() {
  DestroyTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  surface_ = nullptr;  // went with the window
  inputFd_ = -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Takes the window's surface for drawing, when it is one to write 0xRRGGBB
// pixels into. False (and nothing taken) otherwise.
bool SdlBackend::UseSurface() {
  Uint32 format = SDL_GetWindowPixelFormat(window_);
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
    return false;
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000u ||
      s->format->Gmask != 0xFF00u || s->format->Bmask != 0xFFu)
    return false;
  surface_ = s;
  FrameRect box = LetterboxRect(s->w, s->h);
  if (box.w != scaler_.OutW() || box.h != scaler_.OutH())
    scaler_.Configure(box.w, box.h);
  dirty_ = true;
  return true;
}

bool SdlBackend::CreateTextures() {
  if (surface_) {
    // A new size brings a new surface; should none be had, a renderer.
    surface_ = nullptr;
    if (UseSurface()) return true;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
  }
  DestroyTextures();
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                               SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                               kScreenHeight);
  if (!picture_) return false;
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  frame_.Invalidate();  // the new texture holds nothing yet
  // The pre-scale target: a whole multiple of 640 x 350 at least as large as
  // the 4:3 area it is shown in, scaled down smoothly from there. Where the
  // renderer has no targets the picture is scaled smoothly in one go.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  FrameRect box = LetterboxRect(outW, outH);
  int sx = std::clamp((box.w + kScreenWidth - 1) / kScreenWidth, 1, 8);
  int sy = std::clamp((box.h + kScreenHeight - 1) / kScreenHeight, 1, 8);
  // A software renderer scales smoothly at a cost of milliseconds a frame:
  // there the picture is scaled nearest in one go, still crisp.
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (software) {
    warmUp_ = 2;
    prescaleW_ = kScreenWidth;
    prescaleH_ = kScreenHeight;
    return true;
  }
  if (SDL_RenderTargetSupported(renderer_) && (sx > 1 || sy > 1)) {
    prescale_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_TARGET, kScreenWidth * sx,
                                  kScreenHeight * sy);
    if (prescale_) SDL_SetTextureScaleMode(prescale_, SDL_ScaleModeLinear);
  }
  if (!prescale_) SDL_SetTextureScaleMode(picture_, SDL_ScaleModeLinear);
  warmUp_ = 2;
  prescaleW_ = kScreenWidth * sx;
  prescaleH_ = kScreenHeight * sy;
  return true;
}

void SdlBackend::DestroyTextures() {
  if (prescale_) SDL_DestroyTexture(prescale_);
  if (picture_) SDL_DestroyTexture(picture_);
  prescale_ = picture_ = nullptr;
}

bool SdlBackend::PictureChanged() const {
  return dirty_ ||
         frame_.Differs(PcVideoMemory(), PcPaletteRegisters(), PcDacTable());
}

// Presents when a new frame has begun since the last present, something
// changed, and there is time for it before `deadline`.
void SdlBackend::MaybePresent(uint64_t deadline) {
  if (!window_) return;
  uint64_t now = Now();
  if (presentedOnce_ && FrameOf(now) <= lastPresentFrame_) return;
  if (!PictureChanged()) return;
  if (deadline != UINT64_MAX && now + presentCost_ + kSpinMicros >= deadline) {
    // No time in this wait. Should the estimate have gone stale (half a
    // second without a picture), it is halved, so presenting is tried again
    // rather than the picture freezing.
    if (++framesSkipped_ >= kRetraceHz / 2) {
      presentCost_ /= 2;
      framesSkipped_ = 0;
    }
    return;
  }
  Present();
}

void SdlBackend::Present() {
  uint64_t began = Now();
  const FrameRects& changed =
      frame_.Update(PcVideoMemory(), PcPaletteRegisters(), PcDacTable());
  // A change that shows no different colour anywhere (drawn and undone, a
  // DAC entry no register picks) is no new picture.
  if (!dirty_ && changed.empty()) return;
  if (surface_) {
    PresentSurface(changed);
  } else {
    PresentTexture(changed);
  }
  dirty_ = false;
  // Presenting waits for the window system's reply, and events that came
  // meanwhile are read along with it: they are in SDL's hands now.
  inputWaiting_ = true;

  uint64_t done = Now();
  lastPresentFrame_ = FrameOf(done);
  presentedOnce_ = true;
  framesSkipped_ = 0;
  ++presents_;
  // A running mean of the cost. The first presents on new textures (driver
  // warm-up) are left out, and one slow present counts for at most 8 ms, so
  // a hiccup cannot shut presenting out of the game's 9 ms steps.
  uint64_t cost = std::min<uint64_t>(done - began, 8000);
  if (warmUp_ > 0) {
    --warmUp_;
  } else {
    presentCost_ = (presentCost_ * 7 + cost) / 8;
  }
}

void SdlBackend::PresentSurface(const FrameRects& changed) {
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
  FrameRect box = LetterboxRect(surface_->w, surface_->h);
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
      scaler_.Scale(frame_.Pixels(), changed, origin, pitch);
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

void SdlBackend::Screenshot() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char name[64];
  std::strftime(name, sizeof name, "traxel-%Y%m%d-%H%M%S.png", &tm);
  if (!PcWriteScreenPng(name))
    std::fprintf(stderr, "traxel: cannot write %s\n", name);
}

// ---- Events ----
void SdlBackend::Pump() {
  PcCheckSignal();  // every wait pumps at least every few milliseconds
  if (!window_) return;
  // Reading the window system's queue through SDL costs several system
  // calls: it is read when the connection has something, and now and then.
  // Without a connection to watch, twice a millisecond is plenty for keys.
  uint64_t now = Now();
  if (inputFd_ >= 0) {
    // SDL's own queue may hold events already (a wait for a key takes one
    // of them): looking there costs no system call.
    if (!inputWaiting_ && now - lastPump_ < kPumpMicros &&
        !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      // Looking costs a system call too: a poll loop looks once a turn.
      if (now - lastLook_ < kLookEvery) return;
      lastLook_ = now;
      if (!Readable(inputFd_)) return;
    }
  } else if (now - lastPump_ < kPumpEvery) {
    return;
  }
  inputWaiting_ = false;
  lastPump_ = now;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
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
      if (textExpected_) {
        textExpected_ = false;
        PcKeystroke key;
        if (MapText(e.text.text, &key)) PcKeyBufferPut(key);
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
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) CreateTextures();
      dirty_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      CreateTextures();
      dirty_ = true;
      break;
    default:
      break;
  }
}

void SdlBackend::HandleKey(const SDL_KeyboardEvent& e) {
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
      PcKeyBufferPut(out.key);  // dropped when the buffer is full
      break;
    case KeyAction::kFullscreen:
      if (!e.repeat) {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window_,
                                full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        dirty_ = true;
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

void SdlBackend::Configure(const SdlOptions& options) {
  options_ = options;
  // Precise wake-ups for the waits: the default timer slack of 50 us is a
  // tenth of what a wait may be late.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  if (options.mute || audio_) return;
  // No audio device means silence, never an error.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  synth_ = std::make_unique<SpeakerSynth>(kSampleRate);
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioSamples;
  want.callback = AudioCallback;
  want.userdata = this;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio_) {
    synth_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(audio_, 0);
}

SdlBackend::~SdlBackend() {
  // The audio thread must stop before the synth it reads goes away.
  if (audio_) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  CloseDisplay();
  SDL_Quit();
}

SdlBackend backend;

}  // namespace

// ---- Backend ----
long PcSdlPresentCount() { return backend.presents_; }

void PcUseSdl(const SdlOptions& options) {
  PcInstallBackend(&backend);
  backend.Configure(options);
}
