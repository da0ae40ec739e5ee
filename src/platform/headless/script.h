// The headless script: its commands as parsed, and the parser that refuses a
// malformed script before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

enum class ScriptOp { Key, Type, Wait, Screen, Pixels, State, Sound };

struct ScriptCommand {
  int line;  // 1-based line in the script file
  ScriptOp op;
  std::vector<PcKeystroke> keys;  // key, type
  int64_t ms = 0;                 // wait
  std::string file;               // screen, pixels, state, sound
};

struct Script {
  bool hasClock = false;
  int hours = 12, minutes = 0, seconds = 0, hundredths = 0;
  std::vector<ScriptCommand> commands;
};

// Parses `text`; on failure returns false with `error` = "line N: why".
bool ParseScript(std::string_view text, Script* script, std::string* error);

// One key name as the `key` command knows it ("Up", "Alt-S", "KP8", "F10").
bool ParseKeyName(std::string_view name, PcKeystroke* key);
