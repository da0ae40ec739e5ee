// The headless script: its commands as parsed, and the parser that refuses a
// malformed script before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

enum class ScriptOp { Key, Type, Wait, Screen, Pixels, State, Sound, Close };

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

// `text` for an error message: every byte outside printable ASCII shown as
// \xNN and a backslash doubled, so that nothing from a script (or a name
// given on the command line) reaches the terminal raw.
std::string EscapeForMessage(std::string_view text);

// Refuses a script one of whose output names is taken here by a directory,
// before anything runs: false, with `error` = "line N: why". (With the
// writers, in outputs.cpp.)
bool CheckScriptOutputs(const Script& script, std::string* error);

// One key name as the `key` command knows it ("Up", "Alt-S", "KP8", "F10"),
// in any case.
bool ParseKeyName(std::string_view name, PcKeystroke* key);

// Every name ParseKeyName knows, as an unknown name's message lists them
// ("F1..F10" for F1 to F10).
extern const char kKeyNameList[];
