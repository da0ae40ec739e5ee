// The SDL backend: the machine on virtual time, held to real time once a
// frame (pacer.h), shown in a window with its 4:3 letterboxed, crisply
// scaled picture, with the keyboard and the speaker. The parts: the window
// (window.h), the picture (presenter.h), the speaker (audio.h), the keys and
// controllers (input.h), and what is done on X beyond SDL (x11_link.h).
// Here: the clock and the sleep, the events, the pause, the screenshot.
//
// Index: Clock and sleep | Opening and closing | Events | Backend

#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/backend.h"
#include "platform/os/places.h"
#include "platform/os/waits.h"
#include "platform/pacer.h"
#include "platform/present/screenshot.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/input.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/window.h"

namespace {

// Screenshots: the picture at 4:3 as the window shows it, at twice the
// frame's width.
constexpr int kShotWidth = 1280, kShotHeight = 960;

class SdlBackend : public PcBackend,
                   private RealTimePacer::Clock,
                   private PauseRules::Hooks {
 public:
  SdlBackend()
      : pacer_(this),
        pause_(&pacer_, this, this),
        presenter_(&window_, &pacer_),
        audio_(this),
        input_(&pacer_, &pause_, this) {}
  ~SdlBackend() override;
  void Configure(const SdlOptions& options);

  bool OpenDisplay() override;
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

  void Note(const std::string& note) { ShowTitle(note); }
  long Presents() const { return presenter_.Presents(); }
  int64_t ClockLag() {
    return static_cast<int64_t>(RealNow()) -
           static_cast<int64_t>(pacer_.ToReal(PcNow()));
  }

 private:
  // RealTimePacer::Clock (RealNow is read on the audio thread too)
  uint64_t RealNow() override { return PcMonotonicMicros() - start_; }
  void SleepUntil(uint64_t until, bool wakeOnInput) override;
  void Present() override;

  // PauseRules::Hooks
  void SilenceSpeaker(uint64_t real) override { audio_.Silence(real); }
  void ResumeTone(uint64_t real, int hz) override {
    audio_.ResumeTone(real, hz);
  }
  void ShowPaused(bool) override {
    presenter_.MarkDirty();
    if (!window_.HasNote()) ShowTitle("");
  }

  void Pump();
  void HandleEvent(const SDL_Event& e);
  bool EventsQueued();
  uint64_t PadWake() {
    return window_.Sdl() ? input_.PadWake(lastPump_) : UINT64_MAX;
  }
  void Screenshot();
  void ShowTitle(const std::string& note) {
    window_.ShowTitle(note, pacer_.Frozen(), RealNow());
  }

  SdlOptions options_;
  const uint64_t start_ = PcMonotonicMicros();
  RealTimePacer pacer_;
  PauseRules pause_;
  SdlWindow window_;
  SdlPresenter presenter_;
  SdlAudio audio_;
  SdlInput input_;
  uint64_t lastPump_ = 0;  // real time
};

// ---- Clock and sleep ----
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
    if (window_.HasNote() && now >= window_.NoteUntil()) {
      // Setting the title talks to the X server, and Xlib may read what
      // came meanwhile into its own queue, which the wait below would not
      // see: look at the queues again first (a key or a close request
      // could otherwise wait for the next event).
      ShowTitle("");
      continue;
    }
    if (now >= until) return;
    // A note in the title bar goes at its time even in a long sleep.
    uint64_t wake =
        window_.HasNote() ? std::min(until, window_.NoteUntil()) : until;
    wake = std::min(wake, PadWake());
    const int fd = window_.X11().ConnectionFd();
    if (fd >= 0) {
      // A signal ends the sleep and is acted on at the top; a connection
      // that broke reads as readable, and reading it finds out.
      readable =
          PcWaitReadable(fd, wake == UINT64_MAX ? UINT64_MAX : wake - now);
    } else {
      // No connection to watch (not X): SDL's own wait, in slices.
      uint64_t left = wake - now;
      int ms = static_cast<int>(std::min<uint64_t>(left / 1000 + 1, 10));
      if (window_.Sdl()) {
        readable = SDL_WaitEventTimeout(nullptr, ms) != 0;
      } else {
        PcSleepMicros(std::min<uint64_t>(left, 10'000));
      }
    }
  }
}

// Events already read, in SDL's queue or in Xlib's (read along with the
// reply to a present): looking costs no system call.
bool SdlBackend::EventsQueued() {
  if (!window_.Sdl()) return false;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  return window_.X11().EventsQueued();
}

void SdlBackend::Present() {
  audio_.Idle(RealNow());
  presenter_.Present();
}

// ---- Opening and closing ----
bool SdlBackend::OpenDisplay() {
  if (window_.Sdl()) return true;
  // The program's time runs on while the window opens: its first frames,
  // which could only show what the window's first picture shows, pass
  // meanwhile, and the first thing seen or heard comes no later for the
  // opening (as long as it fits in them; if not, it comes as soon as the
  // window is up, and nothing is hurried). See the pacer.
  pacer_.ResyncUnseen(PcNow());
  if (!window_.Open(options_) || !presenter_.Open()) {
    CloseDisplay();
    return false;
  }
  window_.Show();
  Present();
  presenter_.MarkPainted();
  // Once the window shows: the sound device, and the controllers,
  // hot-plugging included (it takes a look at every input device); none
  // to be had means none.
  audio_.Probe();
  input_.OpenPads();
  return true;
}

void SdlBackend::CloseDisplay() {
  input_.ClosePads();
  presenter_.Close();
  window_.Close(audio_.MuteAsked(), audio_.Volume());
}

void SdlBackend::Configure(const SdlOptions& options) {
  options_ = options;
  audio_.Configure(options.mute, options.volume);
  input_.Configure(options.replay);
  pause_.SetFocusPauses(options.focusPause);
  pacer_.Resync(0);
}

void SdlBackend::ToneChanged(uint64_t at, int hz) {
  if (audio_.Muted()) return;
  pacer_.Seen(at);  // heard
  audio_.ToneChanged(pacer_.ToReal(at), hz);
}

// F12: the picture as shown, at 4:3 and crisp as the window shows it (the
// 640 x 350 frame itself with --raw-screenshots), confirmed in the title.
void SdlBackend::Screenshot() {
  std::string name = PcLocalTimeText("traxel-%Y%m%d-%H%M%S.png");
  if (!options_.screenshotDir.empty())
    name = options_.screenshotDir + "/" + name;
  bool ok = options_.rawScreenshots
                ? PcWriteScreenPng(name)
                : PcWriteShownPng(name, kShotWidth, kShotHeight);
  if (!ok) {  // the writer said why on stderr
    ShowTitle(std::string("could not save ") + name);
    return;
  }
  ShowTitle(std::string("saved ") + name);
}

// ---- Events ----
// Reads the window system once, then takes what came from SDL's queue
// without reading again for each event.
void SdlBackend::Pump() {
  if (!window_.Sdl()) return;
  lastPump_ = RealNow();
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    HandleEvent(e);
  input_.TickPads();
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window ends the program at once, as the player's way
      // out: the run's best score is saved on the way. Nothing is being
      // written during a platform call, so every file is left whole. A
      // playback's viewer leaves no score of theirs.
      throw ProgramExit{0, !options_.replay};
    case SDL_KEYDOWN:
      switch (input_.Key(e.key)) {
        case SdlInput::WindowKey::kFullscreen:
          if (window_.ToggleFullscreen()) presenter_.MarkRelayout();
          break;
        case SdlInput::WindowKey::kScreenshot:
          Screenshot();
          break;
        case SdlInput::WindowKey::kNone:
          break;
      }
      break;
    case SDL_TEXTINPUT:
      input_.Text(e.text);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        input_.FocusChanged();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pause_.FocusLost();
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        presenter_.MarkRelayout();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_MOVED)
        window_.NoteWindowed();
      presenter_.MarkDirty();
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      input_.PadEvent(e);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presenter_.MarkRelayout();
      presenter_.MarkDirty();
      break;
    default:
      break;
  }
}

SdlBackend::~SdlBackend() {
  audio_.Close();
  CloseDisplay();
  SDL_Quit();
}

SdlBackend backend;

}  // namespace

// ---- Backend ----
long PcSdlPresentCount() { return backend.Presents(); }
int64_t PcSdlClockLagMicros() { return backend.ClockLag(); }
void PcSdlShowNote(const std::string& note) { backend.Note(note); }

void PcUseSdl(const SdlOptions& options) {
  PcInstallBackend(&backend);
  PcSetClockStart(PcRealTimeOfDayMicros());
  backend.Configure(options);
}
