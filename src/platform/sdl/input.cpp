// The window's keyboard and controllers (input.h).

#include "platform/sdl/input.h"

#include "platform/backend.h"
#include "platform/sdl/keymap.h"

namespace {

bool IsModifier(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) ||
         s == SDL_SCANCODE_CAPSLOCK || s == SDL_SCANCODE_NUMLOCKCLEAR ||
         s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
}

// SDL's names for a controller's buttons and axes, as the mapping names
// them; false for those it has no name for.
bool PadButtonOf(Uint8 button, PadButton* out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      *out = PadButton::kA;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      *out = PadButton::kB;
      return true;
    case SDL_CONTROLLER_BUTTON_X:
      *out = PadButton::kX;
      return true;
    case SDL_CONTROLLER_BUTTON_Y:
      *out = PadButton::kY;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      *out = PadButton::kBack;
      return true;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      *out = PadButton::kGuide;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      *out = PadButton::kStart;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      *out = PadButton::kLeftStick;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      *out = PadButton::kRightStick;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      *out = PadButton::kLeftShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      *out = PadButton::kRightShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      *out = PadButton::kDpadUp;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      *out = PadButton::kDpadDown;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      *out = PadButton::kDpadLeft;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      *out = PadButton::kDpadRight;
      return true;
    default:
      return false;
  }
}

bool PadAxisOf(Uint8 axis, PadAxis* out) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      *out = PadAxis::kLeftX;
      return true;
    case SDL_CONTROLLER_AXIS_LEFTY:
      *out = PadAxis::kLeftY;
      return true;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      *out = PadAxis::kRightX;
      return true;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      *out = PadAxis::kRightY;
      return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      *out = PadAxis::kLeftTrigger;
      return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      *out = PadAxis::kRightTrigger;
      return true;
    default:
      return false;
  }
}

}  // namespace

SdlInput::WindowKey SdlInput::Key(const SDL_KeyboardEvent& e) {
  // The key that ends a pause is swallowed, text and all, and so is the
  // Pause key.
  const PauseRules::Press press =
      IsModifier(e.keysym.scancode)             ? PauseRules::Press::kIgnored
      : e.keysym.scancode == SDL_SCANCODE_PAUSE ? PauseRules::Press::kPause
                                                : PauseRules::Press::kOther;
  if (pause_->KeyDown(press, e.repeat != 0)) {
    textExpected_ = false;
    return WindowKey::kNone;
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
      if (replay_) {
        // The recording plays; the player's Esc stops it.
        if (out.key.ascii == 27) throw ProgramExit{0};
        break;
      }
      QueueLiveKey(clock_->RealNow(), out.key);
      break;
    case KeyAction::kFullscreen:
      if (!e.repeat) return WindowKey::kFullscreen;
      break;
    case KeyAction::kScreenshot:
      if (!e.repeat) return WindowKey::kScreenshot;
      break;
    default:
      break;
  }
  return WindowKey::kNone;
}

void SdlInput::Text(const SDL_TextInputEvent& e) {
  if (!textExpected_ || replay_) return;
  textExpected_ = false;
  PcKeystroke key;
  if (MapText(e.text, &key)) QueueLiveKey(clock_->RealNow(), key);
}

void SdlInput::FocusChanged() {
  // Releases happen elsewhere while the window has no focus: forget held
  // modifiers so Alt is never left stuck down, and held directions so a
  // controller's repeat does not run on by itself.
  SDL_SetModState(
      static_cast<SDL_Keymod>(SDL_GetModState() & (KMOD_NUM | KMOD_CAPS)));
  textExpected_ = false;
  for (auto& [id, pad] : pads_) pad.mapper.Reset();
}

// A key the player pressed at real time `real`, on its way to the buffer
// (dropped when that is full at its moment, as at the PC).
void SdlInput::QueueLiveKey(uint64_t real, PcKeystroke key) {
  PcQueueKey(pacer_->ToVirtual(real), key, false);
  pacer_->KeyArrived(real);
}

void SdlInput::OpenPads() {
  padsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void SdlInput::ClosePads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  if (padsReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  padsReady_ = false;
}

void SdlInput::TickPads() {
  if (pads_.empty()) return;
  for (auto& [id, pad] : pads_) pad.mapper.Tick(SDL_GetTicks(), &padOut_);
  DeliverPad();
}

uint64_t SdlInput::PadWake(uint64_t lastPump) const {
  if (!padsReady_) return UINT64_MAX;
  uint64_t every = pads_.empty() ? 500'000 : 1'000'000 / kRetraceHz;
  return lastPump + every;
}

void SdlInput::PadEvent(const SDL_Event& e) {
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
      pads_.emplace(id, Controller{c, GamepadMapper()});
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
      PadButton button;
      if (it == pads_.end() || !PadButtonOf(e.cbutton.button, &button)) return;
      if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        it->second.mapper.ButtonDown(button, e.cbutton.timestamp, &padOut_);
      } else {
        it->second.mapper.ButtonUp(button, e.cbutton.timestamp, &padOut_);
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto it = pads_.find(e.caxis.which);
      PadAxis axis;
      if (it == pads_.end() || !PadAxisOf(e.caxis.axis, &axis)) return;
      it->second.mapper.AxisMotion(axis, e.caxis.value, e.caxis.timestamp,
                                   &padOut_);
      break;
    }
    default:
      return;
  }
  DeliverPad();
}

// What the controllers gave, as the keyboard's would be: the pause rules,
// the replay's, then into the buffer at the moment it happened.
void SdlInput::DeliverPad() {
  uint32_t ticks = SDL_GetTicks();
  uint64_t real = clock_->RealNow();
  for (const PadOutcome& o : padOut_) {
    const PauseRules::Press press = o.action == PadAction::kPause
                                        ? PauseRules::Press::kPause
                                        : PauseRules::Press::kOther;
    if (pause_->KeyDown(press, o.repeat)) continue;
    if (replay_) {
      if (o.key.ascii == 27) throw ProgramExit{0};
      continue;
    }
    uint64_t ago = static_cast<uint64_t>(ticks - o.ms) * 1000;
    uint64_t at = real > ago ? real - ago : 0;
    QueueLiveKey(at, o.key);
  }
  padOut_.clear();
}
