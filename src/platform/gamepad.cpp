// The game controller's buttons and left stick as DOS keystrokes. A
// direction is held while its D-pad button or the stick holds it, and only
// the direction pressed last repeats, as on the PC keyboard.

#include "platform/gamepad.h"

#include <cstdlib>

#include "platform/keycodes.h"

namespace {

enum Direction { kUp, kDown, kLeft, kRight };

// The cursor keys' scan codes, read as 0 then the code.
constexpr uint8_t kDirectionScan[4] = {kScanUp, kScanDown, kScanLeft,
                                       kScanRight};

int DpadDirection(PadButton button) {
  switch (button) {
    case PadButton::kDpadUp:
      return kUp;
    case PadButton::kDpadDown:
      return kDown;
    case PadButton::kDpadLeft:
      return kLeft;
    case PadButton::kDpadRight:
      return kRight;
    default:
      return -1;
  }
}

// Face buttons give one keystroke a press and do not repeat: a button held
// a little long must not answer the next prompt or leave the next menu too.
int ButtonAscii(PadButton button) {
  switch (button) {
    case PadButton::kA:
      return kKeyEnter;
    case PadButton::kB:
    case PadButton::kBack:
      return kKeyEsc;
    case PadButton::kX:
      return kKeySpace;
    default:
      return -1;
  }
}

// Whether moment `a` is at or after `b`, across the wrap of the 32-bit clock.
bool AtOrAfter(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) >= 0;
}

PadOutcome Cursor(int direction, uint32_t ms, bool repeat) {
  return {PadAction::kKeystroke, {0, kDirectionScan[direction]}, ms, repeat};
}

}  // namespace

void GamepadMapper::ButtonDown(PadButton button, uint32_t ms,
                               std::vector<PadOutcome>* out) {
  if (int d = DpadDirection(button); d >= 0) {
    dpad_[d] = true;
    Update(ms, out);
  } else if (int ascii = ButtonAscii(button); ascii >= 0) {
    out->push_back(
        {PadAction::kKeystroke, {static_cast<uint8_t>(ascii), 0}, ms});
  } else if (button == PadButton::kStart) {
    out->push_back({PadAction::kPause, {0, 0}, ms});
  }
}

void GamepadMapper::ButtonUp(PadButton button, uint32_t ms,
                             std::vector<PadOutcome>* out) {
  if (int d = DpadDirection(button); d >= 0) {
    dpad_[d] = false;
    Update(ms, out);
  }
}

void GamepadMapper::AxisMotion(PadAxis axis, int value, uint32_t ms,
                               std::vector<PadOutcome>* out) {
  if (axis == PadAxis::kLeftX) {
    stickX_ = value;
  } else if (axis == PadAxis::kLeftY) {
    stickY_ = value;  // y grows downwards, as the screen's
  } else {
    return;
  }
  const int ax = std::abs(stickX_), ay = std::abs(stickY_);
  const int zone = stick_ < 0 ? kPadDeadZone : kPadReleaseZone;
  int direction = -1;
  if (ax > zone || ay > zone) {
    // The larger deflection wins; an even one keeps what the stick held.
    bool horizontal =
        ax > ay || (ax == ay && (stick_ == kLeft || stick_ == kRight));
    if (horizontal) {
      direction = stickX_ < 0 ? kLeft : kRight;
    } else {
      direction = stickY_ < 0 ? kUp : kDown;
    }
  }
  if (direction == stick_) return;
  stick_ = direction;
  Update(ms, out);
}

// Presses the directions that became held, lets go of those that no longer
// are; a new press starts the repeat over for its own direction.
void GamepadMapper::Update(uint32_t ms, std::vector<PadOutcome>* out) {
  for (int d = 0; d < 4; ++d) {
    const bool held = dpad_[d] || stick_ == d;
    if (held == held_[d]) continue;
    held_[d] = held;
    if (held) {
      out->push_back(Cursor(d, ms, false));
      repeating_ = d;
      nextRepeat_ = ms + repeat_.delayMs;
    } else if (repeating_ == d) {
      repeating_ = -1;
    }
  }
}

void GamepadMapper::Tick(uint32_t now, std::vector<PadOutcome>* out) {
  if (repeating_ < 0 || !AtOrAfter(now, nextRepeat_)) return;
  if (AtOrAfter(now, nextRepeat_ + repeat_.intervalMs)) {
    // Called late (the machine was busy): one repeat now, not a burst that
    // would fill the keyboard buffer.
    out->push_back(Cursor(repeating_, now, true));
    nextRepeat_ = now + repeat_.intervalMs;
    return;
  }
  out->push_back(Cursor(repeating_, nextRepeat_, true));
  nextRepeat_ += repeat_.intervalMs;
}

void GamepadMapper::Reset() { *this = GamepadMapper(repeat_); }
