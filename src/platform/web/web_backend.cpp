// The web backend: the machine in a browser page. The canvas shows the
// picture, DOM keyboard events give the keys, Web Audio plays the speaker
// (the synth runs in the page's speaker.wasm: the game sends it its tone
// changes once a frame), and the game's waits yield to the browser
// (Asyncify) once a frame.
//
// Index: Page calls | Backend | Keys and pause | Speaker | Clock and picture
// | Pause | Tone changes | Exports

#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/gamepad.h"
#include "platform/pacer.h"
#include "platform/present/frame.h"
#include "platform/web/dom_keys.h"

// ---- Page calls (library.js) ----
extern "C" {
void traxel_page_init();
void traxel_speaker_tones(const double* tones, int count);
void traxel_sleep(int ms);
void traxel_canvas_size(int* w, int* h);
void traxel_present(const uint32_t* pixels, int w, int h, int x, int y, int rw,
                    int rh);
void traxel_ended(int status);
void traxel_paused(int paused);
void traxel_line_input(int reading);
void traxel_playback(int playing);
void traxel_note(const char* text);
void traxel_read_gamepads();
void traxel_shared_file(const char* path, int locked);
}

namespace {

// A sleep "until input" still wakes this often, to look again.
constexpr int kLongestSleepMs = 1000;
// While a controller is connected it is read once a frame.
constexpr int kPadReadMs = 1000 / kRetraceHz;
// Controllers the page follows (the Gamepad API's first indices).
constexpr int kWebPads = 4;

struct ArrivedKey {
  uint64_t real;  // the event's time, us on the page's clock
  PcKeystroke key;
};

class WebBackend : public PcBackend,
                   private RealTimePacer::Clock,
                   private PauseRules::Hooks {
 public:
  WebBackend() : pacer_(this), pause_(&pacer_, this, this) {}
  void SetPlayback(bool playback) { playback_ = playback; }

  // ---- Backend ----
  bool OpenDisplay() override {
    if (!open_) {
      traxel_page_init();
      if (playback_) traxel_playback(1);
    }
    open_ = true;
    frame_.Invalidate();
    pacer_.Resync(PcNow());
    Present();
    return true;
  }
  void CloseDisplay() override {}
  uint64_t Reach(uint64_t now, uint64_t target) override {
    StopIfAsked();
    return pacer_.Reach(now, target);
  }
  void Poll(uint64_t) override {
    StopIfAsked();
    QueueArrived();
  }
  uint64_t WaitForInput(uint64_t now) override {
    if (playback_) throw ProgramExit{0};  // the recording ends here
    return pacer_.WaitForInput(now);
  }
  void ToneChanged(uint64_t at, int hz) override {
    if (speakerReady_) Tone(pacer_.ToReal(at), hz);
  }
  // A touch device's own keyboard comes up while the game reads a line.
  void LineInput(bool reading) override { traxel_line_input(reading ? 1 : 0); }
  // The table is shared by the page's tabs through the browser's storage:
  // its lock is the browser's too (Web Locks), and the tab's copy is read
  // afresh from the storage once it is held, so that the save enters its
  // one entry into what the other tabs saved.
  void SharedFileLocked(const char* path, bool locked) override {
    traxel_shared_file(path, locked ? 1 : 0);
  }

  // ---- Keys and pause ----
  // A keydown from the page; returns the reply bits of traxel_key_down.
  int KeyDown(const char* code, const char* key, int mods, double stamp) {
    KeyModifiers m;
    m.shift = mods & 1;
    m.ctrl = mods & 2;
    m.alt = mods & 4;
    m.numLock = mods & 8;
    const bool repeat = mods & 16;
    DomKeyOutcome out = MapDomKeyDown(code, key, m);
    int reply = out.browserDefault ? 0 : 1;
    // Nor do the browser's own keys end a pause.
    PauseRules::Press press = IsDomPauseKey(code) ? PauseRules::Press::kPause
                                                  : PauseRules::Press::kOther;
    if (pause_.Paused() &&
        (PhysicalKeyFromDomCode(code) == PcPhysicalKey::kModifier ||
         out.browserDefault))
      press = PauseRules::Press::kIgnored;
    if (pause_.KeyDown(press, repeat)) return reply | 8;
    PcKeystroke stroke{0, 0};
    if (playback_) {
      // The recording plays; the player's Esc stops it (at the game's next
      // step: nothing unwinds through the browser's event).
      if (out.outcome.action == KeyAction::kKeystroke &&
          out.outcome.key.ascii == 27) {
        stopAsked_ = true;
        return reply | 8;
      }
      if (out.outcome.action == KeyAction::kFullscreen) return reply | 2;
      if (out.outcome.action == KeyAction::kScreenshot) return reply | 4;
      return reply;
    }
    switch (out.outcome.action) {
      case KeyAction::kKeystroke:
        stroke = out.outcome.key;
        break;
      case KeyAction::kText:
        if (!MapDomText(key, &stroke)) return reply;
        break;
      case KeyAction::kFullscreen:
        return reply | 2;
      case KeyAction::kScreenshot:
        return reply | 4;
      case KeyAction::kNone:
        return reply;
    }
    // The event's time is on the page's clock (performance.now, ms), as
    // RealNow is; a browser that stamps events otherwise (on the epoch,
    // say) has its keys taken as arriving now, never in the future.
    uint64_t at = static_cast<uint64_t>(std::max(0.0, stamp) * 1000.0);
    arrived_.push_back({std::min(at, RealNow()), stroke});
    return reply | 8;  // wake the game
  }

  // The page was hidden or shown again. A hidden page pauses, as the
  // window does when it loses focus; the next key goes on.
  void Visible(bool visible) {
    if (!visible) {
      touchPad_.Reset();  // no finger is known to be held any more
      pause_.FocusLost();
    }
    woken_ = true;
  }

  // ---- Touch pad ----
  // The touch screen's direction pad is a controller of its own: a held
  // direction repeats as a held pad's does. `stamp` is the event's time,
  // ms on the page's clock.
  void TouchPad(int direction, bool down, double stamp) {
    static constexpr PadButton kButtons[4] = {
        PadButton::kDpadUp, PadButton::kDpadDown, PadButton::kDpadLeft,
        PadButton::kDpadRight};
    if (direction < 0 || direction > 3) return;
    uint32_t ms = PadMs(std::min(stamp * 1000.0, double(RealNow())));
    if (down) {
      touchPad_.ButtonDown(kButtons[direction], ms, &padOut_);
    } else {
      touchPad_.ButtonUp(kButtons[direction], ms, &padOut_);
    }
    DeliverPad();
  }

  // ---- Gamepads ----
  // A controller of the Gamepad API's standard layout, as read now: bit i
  // of `buttons` is its button i held, `x` and `y` its left stick (-1..1,
  // y down). Changes go to the same mapping as the window's controllers.
  void GamepadState(int index, uint32_t buttons, double x, double y,
                    double stamp) {
    using B = PadButton;
    // The standard layout's buttons 0..16; the triggers (6, 7) give
    // nothing, as in the window.
    static constexpr int kNone = -1;
    static constexpr int kStandard[17] = {int(B::kA),
                                          int(B::kB),
                                          int(B::kX),
                                          int(B::kY),
                                          int(B::kLeftShoulder),
                                          int(B::kRightShoulder),
                                          kNone,
                                          kNone,
                                          int(B::kBack),
                                          int(B::kStart),
                                          int(B::kLeftStick),
                                          int(B::kRightStick),
                                          int(B::kDpadUp),
                                          int(B::kDpadDown),
                                          int(B::kDpadLeft),
                                          int(B::kDpadRight),
                                          int(B::kGuide)};
    if (index < 0 || index >= kWebPads) return;
    WebPad& pad = pads_[index];
    pad.connected = true;
    uint32_t ms = PadMs(std::min(stamp * 1000.0, double(RealNow())));
    for (int i = 0; i < 17; ++i) {
      uint32_t bit = 1u << i;
      if (kStandard[i] == kNone || ((buttons ^ pad.buttons) & bit) == 0)
        continue;
      if (buttons & bit) {
        pad.mapper.ButtonDown(static_cast<B>(kStandard[i]), ms, &padOut_);
      } else {
        pad.mapper.ButtonUp(static_cast<B>(kStandard[i]), ms, &padOut_);
      }
    }
    pad.buttons = buttons;
    auto axis = [](double v) {
      return static_cast<int>(std::clamp(v, -1.0, 1.0) * 32767.0);
    };
    int ax = axis(x), ay = axis(y);
    if (ax != pad.x) pad.mapper.AxisMotion(PadAxis::kLeftX, ax, ms, &padOut_);
    if (ay != pad.y) pad.mapper.AxisMotion(PadAxis::kLeftY, ay, ms, &padOut_);
    pad.x = ax;
    pad.y = ay;
    DeliverPad();
  }
  // The controller at `index` was disconnected: it lets go of everything.
  void GamepadGone(int index) {
    if (index < 0 || index >= kWebPads) return;
    WebPad& pad = pads_[index];
    pad.mapper.Reset();
    pad.connected = false;
    pad.buttons = 0;
    pad.x = pad.y = 0;
  }
  void GamepadsConnected(int count) { padsConnected_ = count; }

  // ---- Speaker ----
  // The page's synth is running: the tone the game holds now sounds at
  // once, and every change from now on follows it.
  void SpeakerReady() {
    speakerReady_ = true;
    Tone(0, PcCurrentTone());
  }

  const uint32_t* ShownPixels() const { return frame_.Pixels(); }
  void ShowLast() {
    if (open_) Present();
  }
  long presents_ = 0;
  long padKeys_ = 0;             // keystrokes the pads sent on
  uint64_t firstPictureAt_ = 0;  // real us of the first one not all black

 private:
  // ---- Clock and picture (RealTimePacer::Clock) ----
  uint64_t RealNow() override {
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
  }

  // ---- Pause (PauseRules::Hooks) ----
  void SilenceSpeaker(uint64_t real) override {
    if (speakerReady_) Tone(real, kSilenced);
  }
  void ResumeTone(uint64_t real, int hz) override {
    if (speakerReady_) Tone(real, hz);
  }
  void ShowPaused(bool paused) override {
    traxel_paused(paused ? 1 : 0);
    if (!paused) woken_ = true;
  }

  // ---- Tone changes ----
  // A tone change (or kSilenced) at `real` us on the page's clock, kept
  // for the page until the game yields.
  static constexpr int kSilenced = -1;
  void Tone(uint64_t real, int hz) {
    tones_.push_back(static_cast<double>(real));
    tones_.push_back(hz);
  }
  // The changes of the frame go to the page's synth in one call, wherever
  // that runs.
  void SendTones() {
    if (tones_.empty()) return;
    traxel_speaker_tones(tones_.data(), static_cast<int>(tones_.size() / 2));
    tones_.clear();
  }

  // The game yields to the browser here: one sleep a frame, ended early by
  // a key when the game waits for one (a held touch direction's repeat
  // included).
  void SleepUntil(uint64_t until, bool wakeOnInput) override {
    for (;;) {
      StopIfAsked();
      TickPads();
      QueueArrived();
      RedrawIfResized();
      if (wakeOnInput && woken_) {
        woken_ = false;
        return;
      }
      uint64_t now = RealNow();
      if (now >= until) return;
      uint64_t wake = until;
      bool due = false;
      ForEachPad([&](GamepadMapper& pad) {
        if (!pad.RepeatPending()) return;
        uint32_t left = pad.NextRepeatMs() - PadMs(double(now));
        // A repeat already due (the wrapped difference is huge) wakes now.
        wake = std::min<uint64_t>(
            wake, now + (left > 0x7fffffffu ? 0 : left) * uint64_t{1000});
        due = due || wake <= now;
      });
      if (due) continue;
      uint64_t ms = (wake - now + 999) / 1000;
      int longest = padsConnected_ > 0 ? kPadReadMs : kLongestSleepMs;
      SendTones();
      traxel_sleep(static_cast<int>(std::min<uint64_t>(ms, longest)));
    }
  }

  // The size the picture is scaled to: the canvas's, within bounds.
  static void CanvasSize(int* w, int* h) {
    traxel_canvas_size(w, h);
    *w = std::clamp(*w, 1, 4096);
    *h = std::clamp(*h, 1, 4096);
  }

  // A new layout of the page (the window resized, full screen) is drawn at
  // once, also while the game waits for a key and draws nothing of its own.
  void RedrawIfResized() {
    if (!open_) return;
    int w = 0, h = 0;
    CanvasSize(&w, &h);
    if (w != scaler_.OutW() || h != scaler_.OutH()) Present();
  }

  // Converts the frame when it changed and sends the changed part of the
  // scaled picture to the canvas.
  void Present() override {
    int w = 0, h = 0;
    CanvasSize(&w, &h);
    bool resized = w != scaler_.OutW() || h != scaler_.OutH();
    // The canvas wants bytes in R, G, B, A order: the frame's 0xAARRGGBB
    // read as little-endian bytes is B, G, R, A. Swapping red and blue in
    // the DAC the frame reads gives the canvas's order at no cost.
    const uint8_t* dac = PcDacTable();
    for (int i = 0; i < 256; ++i) {
      swappedDac_[i * 3 + 0] = dac[i * 3 + 2];
      swappedDac_[i * 3 + 1] = dac[i * 3 + 1];
      swappedDac_[i * 3 + 2] = dac[i * 3 + 0];
    }
    const uint8_t* video = PcVideoMemory();
    const uint8_t* palette = PcPaletteRegisters();
    // Rows not written since the last look hold what was converted then.
    PcRowColumns written[kScreenHeight];
    PcTakeVideoRows(&videoSeen_, written);
    if (resized) {
      scaler_.Configure(w, h);
      out_.assign(static_cast<size_t>(w) * h, 0xFF000000u);
      frame_.Invalidate();
    }
    const FrameRects& changed =
        frame_.Update(video, palette, swappedDac_, written);
    const FrameRects& touched =
        scaler_.Scale(FrameSource(frame_), changed, out_.data(), w, &frame_);
    FrameRect r = resized ? FrameRect{0, 0, w, h} : Bounds(touched);
    if (r.Empty()) return;
    traxel_present(out_.data(), w, h, r.x, r.y, r.w, r.h);
    ++presents_;
    if (firstPictureAt_ == 0 && ShowsSomething()) firstPictureAt_ = RealNow();
  }

  // The picture holds something other than black (the title fading in).
  bool ShowsSomething() const { return !frame_.AllBlack(); }

  void StopIfAsked() {
    if (!stopAsked_) return;
    stopAsked_ = false;
    throw ProgramExit{0};
  }

  // The pads' clock: ms on the page's clock, wrapping as their timestamps
  // are allowed to.
  static uint32_t PadMs(double realMicros) {
    return static_cast<uint32_t>(static_cast<uint64_t>(realMicros / 1000.0));
  }

  template <typename F>
  void ForEachPad(F f) {
    f(touchPad_);
    for (WebPad& pad : pads_)
      if (pad.connected) f(pad.mapper);
  }

  // The controllers are read once a frame while one is connected (the
  // page calls GamepadState for each); held directions repeat.
  void TickPads() {
    if (padsConnected_ > 0) {
      uint64_t now = RealNow();
      if (now - lastPadRead_ >= uint64_t{kPadReadMs} * 1000) {
        lastPadRead_ = now;
        traxel_read_gamepads();
      }
    }
    uint32_t ms = PadMs(double(RealNow()));
    ForEachPad([&](GamepadMapper& pad) {
      if (pad.RepeatPending()) pad.Tick(ms, &padOut_);
    });
    if (!padOut_.empty()) DeliverPad();
  }

  // What the pads gave, as the keyboard's would be: the pause rules, then
  // on its way to the buffer at the moment it happened.
  void DeliverPad() {
    uint64_t real = RealNow();
    uint32_t ms = PadMs(double(real));
    for (const PadOutcome& o : padOut_) {
      const PauseRules::Press press = o.action == PadAction::kPause
                                          ? PauseRules::Press::kPause
                                          : PauseRules::Press::kOther;
      if (pause_.KeyDown(press, o.repeat)) continue;
      if (playback_) {
        if (o.key.ascii == 27) stopAsked_ = true;
        continue;
      }
      uint64_t ago = static_cast<uint64_t>(ms - o.ms) * 1000;
      arrived_.push_back({real > ago ? real - ago : 0, o.key});
      ++padKeys_;
    }
    padOut_.clear();
  }

  // Keys that came while the game slept go on their way, each at the
  // virtual moment it arrived; dropped when the buffer is full then, as
  // at the PC.
  void QueueArrived() {
    while (!arrived_.empty()) {
      PcQueueKey(pacer_.ToVirtual(arrived_.front().real), arrived_.front().key,
                 false);
      pacer_.KeyArrived(arrived_.front().real);
      arrived_.pop_front();
      woken_ = true;
    }
  }

  RealTimePacer pacer_;
  PauseRules pause_;
  bool open_ = false;
  bool playback_ = false;
  bool stopAsked_ = false;  // Esc in a playback
  bool woken_ = false;      // input came since the last sleep that waits for it
  ShownFrame frame_;
  uint64_t videoSeen_ = 0;  // PcTakeVideoRows' mark
  CrispScaler scaler_;
  std::vector<uint32_t> out_;
  uint8_t swappedDac_[768] = {};
  std::deque<ArrivedKey> arrived_;
  GamepadMapper touchPad_;
  struct WebPad {
    bool connected = false;
    uint32_t buttons = 0;
    int x = 0, y = 0;
    GamepadMapper mapper;
  };
  WebPad pads_[kWebPads];
  int padsConnected_ = 0;
  uint64_t lastPadRead_ = 0;
  std::vector<PadOutcome> padOut_;
  bool speakerReady_ = false;  // the page's synth runs
  std::vector<double> tones_;  // pairs: real us, hz (or kSilenced)
};

WebBackend* web = nullptr;
char keyText[128];  // the page writes the code at 0, the key at 64

}  // namespace

void PcUseWeb(bool playback) {
  static WebBackend backend;
  web = &backend;
  backend.SetPlayback(playback);
  PcInstallBackend(web);
  PcSetClockStart(PcRealTimeOfDayMicros());
}

void PcWebEnded(int status) {
  // The picture as the game left it stays on the canvas.
  if (web) web->ShowLast();
  traxel_ended(status);
}

// A replay's notes (what its recording could not write, say) show on the
// page's status line, as the window shows them over its picture. The
// recording names the window's function (sdl_backend.h); the page has its
// own under that name, the window's code not being in the page.
void PcSdlShowNote(const std::string& note);
void PcSdlShowNote(const std::string& note) { traxel_note(note.c_str()); }

long PcWebPresentCount() { return web ? web->presents_ : 0; }

// ---- Exports (called by library.js) ----
extern "C" {

EMSCRIPTEN_KEEPALIVE char* traxel_key_text_buffer() { return keyText; }

// A keydown: the page wrote its code and key into the text buffer; `mods`
// has bit 0 Shift, 1 Ctrl, 2 Alt, 3 Num Lock, 4 a repeat; `stamp` is the
// event's time in ms. The reply's bits: 1 the browser's own action is
// stopped, 2 full screen toggles, 4 a screenshot, 8 the game is woken.
EMSCRIPTEN_KEEPALIVE int traxel_key_down(int mods, double stamp) {
  if (!web) return 0;
  keyText[63] = keyText[127] = 0;
  return web->KeyDown(keyText, keyText + 64, mods, stamp);
}

// The touch pad's `direction` (0 up, 1 down, 2 left, 3 right) went down
// (`down` 1) or up at `stamp`, ms on the page's clock.
EMSCRIPTEN_KEEPALIVE void traxel_touch_pad(int direction, int down,
                                           double stamp) {
  if (web) web->TouchPad(direction, down != 0, stamp);
}

// A controller's state as read (GamepadState), one gone, and how many are
// connected (0: none is read).
EMSCRIPTEN_KEEPALIVE void traxel_gamepad_state(int index, int buttons, double x,
                                               double y, double stamp) {
  if (web)
    web->GamepadState(index, static_cast<uint32_t>(buttons), x, y, stamp);
}
EMSCRIPTEN_KEEPALIVE void traxel_gamepad_gone(int index) {
  if (web) web->GamepadGone(index);
}
EMSCRIPTEN_KEEPALIVE void traxel_gamepads_connected(int count) {
  if (web) web->GamepadsConnected(count);
}

EMSCRIPTEN_KEEPALIVE void traxel_visibility(int visible) {
  if (web) web->Visible(visible != 0);
}

// The page's synth runs: from now on it is sent the tone changes
// (traxel_speaker_tones, pairs of the page's time in us and the tone in Hz,
// 0 silent, -1 silenced by the pause).
EMSCRIPTEN_KEEPALIVE void traxel_speaker_ready() {
  if (web) web->SpeakerReady();
}

// For the browser test and the measurements: pictures presented so far,
// and the picture as shown (640 x 350, R G B A bytes), before scaling.
EMSCRIPTEN_KEEPALIVE long traxel_present_count() { return PcWebPresentCount(); }
// Milliseconds from the page's start (navigation) to the first picture
// that is not all black; 0 before it.
EMSCRIPTEN_KEEPALIVE double traxel_first_picture_ms() {
  return web ? static_cast<double>(web->firstPictureAt_) / 1000.0 : 0;
}
// Keystrokes the touch pad and the gamepads have sent on to the game.
EMSCRIPTEN_KEEPALIVE long traxel_pad_key_count() {
  return web ? web->padKeys_ : 0;
}
EMSCRIPTEN_KEEPALIVE const uint32_t* traxel_shown_frame() {
  return web ? web->ShownPixels() : nullptr;
}
}
