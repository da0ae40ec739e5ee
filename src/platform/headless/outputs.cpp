// The files the headless run writes: the picture as shown (PNG), the colour
// numbers (PGM), the game state and the speaker log.
//
// Index: The four outputs | Checking a script's outputs

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "platform/os/files.h"
#include "platform/output_file.h"
#include "platform/present/screenshot.h"

// ---- The four outputs ----

bool PcWritePixelsPgm(const std::string& path) {
  std::string pgm = "P5\n" + std::to_string(kScreenWidth) + ' ' +
                    std::to_string(kScreenHeight) + "\n15\n";
  const uint8_t* video = PcVideoMemory();
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
    pgm += static_cast<char>(video[i] & 15);
  return WriteOutputFile(path, pgm);
}

bool PcWriteStateFile(const std::string& path) {
  // No writer yet (no game started): the file is written, empty.
  std::ostringstream out;
  PcWriteState(out);
  return WriteOutputFile(path, out.str());
}

bool PcWriteSoundLog(const std::string& path) {
  std::string log;
  char line[64];
  for (const PcSoundEvent& e : PcHeadlessSoundLog()) {
    std::snprintf(line, sizeof line, "%" PRIu64 ".%03" PRIu64 " %d\n",
                  e.micros / 1000, e.micros % 1000, e.hz);
    log += line;
  }
  return WriteOutputFile(path, log);
}

// ---- Checking a script's outputs ----

bool CheckScriptOutputs(const Script& script, std::string* error) {
  for (const ScriptCommand& cmd : script.commands) {
    if (cmd.file.empty()) continue;
    if (PcKindOf(cmd.file, false) == PcFileKind::Directory) {
      *error = "line " + std::to_string(cmd.line) + ": \"" + cmd.file +
               "\" is a directory, not a file that can be written";
      return false;
    }
  }
  return true;
}
