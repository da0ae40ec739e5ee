// From DOM keyboard events to keystrokes as DOS delivered them: the
// event's `code` names the physical key of the shared key table (keys.h),
// its `key` gives the layout's character. No browser API in it.
#pragma once

#include <string_view>

#include "platform/keys.h"

PcPhysicalKey PhysicalKeyFromDomCode(std::string_view code);

// The Pause key, which the page's pause rules take (it reaches no program).
bool IsDomPauseKey(std::string_view code);

struct DomKeyOutcome {
  KeyOutcome outcome;
  bool browserDefault;  // the browser's own action for the key is kept
};

// A keydown (or its repeat). For KeyAction::kText the keystroke is
// MapDomText(key).
DomKeyOutcome MapDomKeyDown(std::string_view code, std::string_view key,
                            KeyModifiers mods);

// The character `key` types, when it is one printable ASCII character.
bool MapDomText(std::string_view key, PcKeystroke* stroke);
