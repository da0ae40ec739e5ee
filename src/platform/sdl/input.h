// The window's input: the keyboard (through the shared key table, keys.h,
// and SDL's text for printable characters) and game controllers (through
// the shared mapping, gamepad.h), each keystroke stamped with the moment it
// came and passed through the pause rules.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/gamepad.h"
#include "platform/pacer.h"

class SdlInput {
 public:
  SdlInput(RealTimePacer* pacer, PauseRules* pause, RealTimePacer::Clock* clock)
      : pacer_(pacer), pause_(pause), clock_(clock) {}

  // Playing a replay back: the player's keys do not reach the game, and
  // Esc stops the playback.
  void Configure(bool replay) { replay_ = replay; }

  // The window's own keys, for the window to act on.
  enum class WindowKey { kNone, kFullscreen, kScreenshot };
  WindowKey Key(const SDL_KeyboardEvent& e);
  void Text(const SDL_TextInputEvent& e);
  // The window gained or lost the focus: modifiers and the controllers'
  // held directions are forgotten.
  void FocusChanged();

  // Game controllers, hot-plugging included, from when the window shows.
  void OpenPads();
  void ClosePads();
  void PadEvent(const SDL_Event& e);
  // The held directions' repeats, once the events have been read.
  void TickPads();
  // When the controllers want the events read next, given the last read:
  // a frame after it while one is plugged in, half a second otherwise.
  uint64_t PadWake(uint64_t lastPump) const;

 private:
  void DeliverPad();
  void QueueLiveKey(uint64_t real, PcKeystroke key);

  RealTimePacer* pacer_;
  PauseRules* pause_;
  RealTimePacer::Clock* clock_;
  bool replay_ = false;
  bool textExpected_ = false;  // the last key press waits for its text

  // Game controllers, by joystick instance; their events are read with the
  // window's, and at least once a frame while one is plugged in (half a
  // second apart otherwise, to notice one being plugged in).
  struct Controller {
    SDL_GameController* controller;
    GamepadMapper mapper;
  };
  std::map<SDL_JoystickID, Controller> pads_;
  std::vector<PadOutcome> padOut_;
  bool padsReady_ = false;
};
