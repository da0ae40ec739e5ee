// From game controller events to keystrokes as DOS delivered them: the
// D-pad and the left stick are the cursor keys, held with the keyboard's
// repeat; A, B, X and Back give Enter, Esc, Space and Esc; Start is Pause.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"

enum class PadAction {
  kKeystroke,  // `key` goes into the keyboard buffer
  kPause,      // Start: the port's Pause, which freezes the machine
};

struct PadOutcome {
  PadAction action = PadAction::kKeystroke;
  PcKeystroke key{0, 0};
  uint32_t ms = 0;  // when it happened, on the clock of the events' timestamps
  bool repeat = false;  // a held direction's repeat (which ends no pause)
};

// How a held direction repeats: the PC keyboard's typematic defaults, half a
// second before the first repeat, then 10.9 a second.
struct PadRepeat {
  uint32_t delayMs = 500;
  uint32_t intervalMs = 92;
};

// A stick within kPadDeadZone of its centre on both axes counts as centred;
// one that holds a direction lets go of it only once back within
// kPadReleaseZone, so a stick resting near the edge does not chatter.
constexpr int kPadDeadZone = 8000;     // of SDL's -32768..32767
constexpr int kPadReleaseZone = 6000;  // smaller: the hysteresis

// One controller's state. Every call appends what it produces to `out`, in
// order, each outcome stamped with its moment; the times are SDL's event
// timestamps in milliseconds (wrapping after 49 days is allowed for).
class GamepadMapper {
 public:
  explicit GamepadMapper(PadRepeat repeat = {}) : repeat_(repeat) {}

  // `button` is an SDL_GameControllerButton.
  void ButtonDown(int button, uint32_t ms, std::vector<PadOutcome>* out);
  void ButtonUp(int button, uint32_t ms, std::vector<PadOutcome>* out);
  // `axis` is an SDL_GameControllerAxis; only the left stick counts. The
  // stick gives one direction at a time, that of its larger deflection.
  void AxisMotion(int axis, int value, uint32_t ms,
                  std::vector<PadOutcome>* out);
  // The repeats due by `now`. A late call gives one, not a burst, and the
  // repeat goes on from `now`.
  void Tick(uint32_t now, std::vector<PadOutcome>* out);
  // Whether a repeat is pending, and when (for the backend's sleep).
  bool RepeatPending() const { return repeating_ >= 0; }
  uint32_t NextRepeatMs() const { return nextRepeat_; }
  // Lets go of everything without a keystroke: the controller was removed,
  // or the window lost focus.
  void Reset();

 private:
  void Update(uint32_t ms, std::vector<PadOutcome>* out);

  PadRepeat repeat_;
  bool dpad_[4] =
      {};  // held D-pad buttons, by direction (up, down, left, right)
  int stickX_ = 0, stickY_ = 0;
  int stick_ = -1;  // direction the stick holds, -1: none
  bool held_[4] = {};
  int repeating_ = -1;  // the direction that repeats: the last one pressed
  uint32_t nextRepeat_ = 0;
};
