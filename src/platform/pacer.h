// Holds the virtual-time machine to real time, one 70 Hz frame at a time:
// the pacing that the window and the browser page share. Free of SDL.
//
// The program runs on virtual time as it does headless; real time only
// decides how far it may run. At each frame boundary the program catches up
// to that boundary at full speed (its waits cost no real time), the frame as
// of that moment is presented, and the backend sleeps until the next
// boundary, waking only to read input. Keystrokes are stamped with the
// virtual moment they arrived, so the program sees each at the same step it
// would have seen it live; it runs at most a frame behind real time, and
// since nothing is visible between presents, a key still shows its effect
// on the first frame after it arrived. A key early in a frame also gets a
// present of its own a few milliseconds after it, so what it did shows
// without waiting for the boundary.
#pragma once

#include <cstdint>

class RealTimePacer {
 public:
  // What the backend supplies.
  class Clock {
   public:
    virtual ~Clock() = default;
    virtual uint64_t RealNow() = 0;  // monotonic microseconds
    // Sleeps until real time `until` (never earlier; UINT64_MAX: until
    // input), reading whatever input arrives meanwhile. Returns early, once
    // the input is read, only when `wakeOnInput` is set.
    virtual void SleepUntil(uint64_t until, bool wakeOnInput) = 0;
    // Shows the frame as it is now, when it changed since the last present.
    virtual void Present() = 0;
  };

  // A frame's worth of lag beyond this is a machine that stood still (a
  // stopped process, a suspended laptop): it is not made up for.
  static constexpr uint64_t kMaxLagUs = 250'000;
  // A late frame is made up at most this many frames at a time, so the
  // catching up is seen as motion rather than as a jump.
  static constexpr uint64_t kCatchUpFrames = 4;
  // A key gets a present of its own this long after it arrived (real
  // time): by then the game has read it and taken its next step (at the
  // game speeds it is played at; at slower ones its effect waits for the
  // frame's boundary), so what the key did is seen then rather than up
  // to a frame later. None when a frame's boundary comes at most
  // kInputLeadMarginUs after it (that present shows it); one after a
  // boundary is the next frame's.
  static constexpr uint64_t kInputLeadUs = 8'000;
  static constexpr uint64_t kInputLeadMarginUs = 2'000;

  explicit RealTimePacer(Clock* clock) : clock_(clock) {}

  // Virtual time `now` is real time now: what went before (opening the
  // window, say) was none of the program's time.
  void Resync(uint64_t now);
  // As Resync, for a window about to open: the program's time runs on from
  // `now` while it opens, over frames nobody can see yet, and the program
  // catches up on them once it runs again. The backend calls Seen at the
  // first picture that changes and at the first tone: a program still
  // behind real time then goes on from there (as after Resync), so nothing
  // seen or heard is ever hurried to make up for the opening.
  void ResyncUnseen(uint64_t now);
  void Seen(uint64_t now);
  // The backend's Reach (backend.h): how far virtual time may go towards
  // `target` now. Presents and sleeps at a frame boundary.
  uint64_t Reach(uint64_t now, uint64_t target);
  // The backend tells of a key it queued that arrived at real time `real`.
  void KeyArrived(uint64_t real);
  // The backend's WaitForInput: presents, then sleeps until input comes.
  // Returns the virtual moment it came.
  uint64_t WaitForInput(uint64_t now);

  // The virtual moment of a real one (input stamps), and back (the speaker).
  uint64_t ToVirtual(uint64_t real) const {
    return real > offset_ ? real - offset_ : 0;
  }
  uint64_t ToReal(uint64_t virtualMicros) const {
    return virtualMicros + offset_;
  }

  // The machine stands still from now until Resume: real time passes, the
  // program's does not (the Pause key, a window without focus).
  void Freeze();
  void Resume();
  bool Frozen() const { return frozen_; }

 private:
  Clock* clock_;
  uint64_t offset_ = 0;  // real minus virtual, microseconds
  uint64_t limit_ = 0;   // virtual time up to which all input is known
  bool frozen_ = false;
  bool unseen_ = false;        // nothing seen or heard since ResyncUnseen
  uint64_t keyPresentAt_ = 0;  // real time of a key's own present, 0: none
};

// The Pause key, the same in the window and the page: it freezes the machine
// as the PC's BIOS did (nothing moves, no time passes for the program, the
// speaker falls silent) until the next key, which is swallowed. A modifier
// pressed alone (reaching for Alt-Tab, say) or a held key's repeat does not
// end it. Losing the focus pauses the same way.
class PauseRules {
 public:
  // What the backend does as the machine pauses and goes on.
  class Hooks {
   public:
    virtual ~Hooks() = default;
    // The speaker is silent from real time `real` on, forgetting every
    // change still to come.
    virtual void SilenceSpeaker(uint64_t real) = 0;
    // The tone the program holds, `hz`, sounds again from real time `real`.
    virtual void ResumeTone(uint64_t real, int hz) = 0;
    // The machine paused (true) or goes on: the picture and the title say.
    virtual void ShowPaused(bool paused) = 0;
  };

  // A key press as the pause sees it.
  enum class Press {
    kPause,    // the Pause key (a controller's Start)
    kOther,    // any other key: it ends a pause
    kIgnored,  // a modifier alone, or a key the pause leaves alone
  };

  PauseRules(RealTimePacer* pacer, RealTimePacer::Clock* clock, Hooks* hooks)
      : pacer_(pacer), clock_(clock), hooks_(hooks) {}

  // Whether losing the focus pauses (the window's --no-focus-pause: not).
  void SetFocusPauses(bool pauses) { focusPauses_ = pauses; }

  // A key pressed (`repeat`: the keyboard's own repeat of a held key).
  // True when the pause takes it: the backend passes it on no further.
  bool KeyDown(Press press, bool repeat);
  void FocusLost() {
    if (focusPauses_) Pause();
  }
  void Pause();
  void Resume();
  bool Paused() const { return pacer_->Frozen(); }

 private:
  RealTimePacer* pacer_;
  RealTimePacer::Clock* clock_;
  Hooks* hooks_;
  bool focusPauses_ = true;
};
