// From game controller events to keystrokes as DOS delivered them: the
// D-pad and the left stick are the cursor keys, held with the keyboard's
// repeat; A, B, X and Back give Enter, Esc, Space and Esc; Start is Pause.
// Free of SDL: the window feeds it SDL's controller events, the page the
// Gamepad API's, each named here.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"

// A controller's buttons and axes, in the layout every modern pad shares
// (A at the bottom of the face buttons, the D-pad on the left).
enum class PadButton {
  kA,
  kB,
  kX,
  kY,
  kBack,
  kGuide,
  kStart,
  kLeftStick,
  kRightStick,
  kLeftShoulder,
  kRightShoulder,
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
};
enum class PadAxis {
  kLeftX,
  kLeftY,
  kRightX,
  kRightY,
  kLeftTrigger,
  kRightTrigger
};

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
constexpr int kPadDeadZone = 8000;     // of the axis range -32768..32767
constexpr int kPadReleaseZone = 6000;  // smaller: the hysteresis

// One controller's state. Every call appends what it produces to `out`, in
// order, each outcome stamped with its moment; the times are the events'
// timestamps in milliseconds (wrapping after 49 days is allowed for).
class GamepadMapper {
 public:
  explicit GamepadMapper(PadRepeat repeat = {}) : repeat_(repeat) {}

  void ButtonDown(PadButton button, uint32_t ms, std::vector<PadOutcome>* out);
  void ButtonUp(PadButton button, uint32_t ms, std::vector<PadOutcome>* out);
  // Only the left stick counts; `value` is -32768..32767, y growing
  // downwards as the screen's. The stick gives one direction at a time,
  // that of its larger deflection.
  void AxisMotion(PadAxis axis, int value, uint32_t ms,
                  std::vector<PadOutcome>* out);
  // The repeats due by `now`. A late call gives one, not a burst, and the
  // repeat goes on from `now`.
  void Tick(uint32_t now, std::vector<PadOutcome>* out);
  // Whether a repeat is pending, and when: the page sleeps no longer than
  // that (its touch pad sends no events while a finger rests on it).
  bool RepeatPending() const { return repeating_ >= 0; }
  uint32_t NextRepeatMs() const { return nextRepeat_; }
  // Lets go of everything without a keystroke and stops the repeat: the
  // window lost or gained the focus, and the releases meanwhile went
  // elsewhere.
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
