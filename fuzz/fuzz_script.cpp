// Fuzz target: the headless script parser. Any text is either refused with
// a "line N: why" naming a line of the text, or accepted as commands that can
// only write plain files in the run's directory. Nothing runs here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "platform/headless/script.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name[0] == '.' || name[0] == '-') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  long lines = 1;
  for (char c : text) lines += c == '\n';

  // The entry point the program uses: it must agree with the parser below.
  PcUseHeadless();
  std::string loadError;
  bool loaded = PcHeadlessLoadScript(text, &loadError);

  Script script;
  std::string error;
  bool ok = ParseScript(text, &script, &error);
  Check(ok == loaded && error == loadError);
  if (!ok) {
    Check(error.rfind("line ", 0) == 0);
    long line = std::strtol(error.c_str() + 5, nullptr, 10);
    Check(line >= 1 && line <= lines);
    return 0;
  }
  // Nothing has run yet: the first command left is the first one given.
  int unrun = PcHeadlessFirstUnrunLine();
  Check(script.commands.empty() ? unrun == 0
                                : unrun == script.commands[0].line);
  int previous = 0;
  for (const ScriptCommand& c : script.commands) {
    Check(c.line > previous && c.line <= lines);
    previous = c.line;
    switch (c.op) {
      case ScriptOp::Key:
      case ScriptOp::Type:
        Check(!c.keys.empty());
        break;
      case ScriptOp::Wait:
        Check(c.ms >= 0 && c.ms <= 100'000'000);
        break;
      default:
        Check(IsPlainName(c.file));
    }
  }
  Check(script.hours >= 0 && script.hours <= 23 && script.minutes <= 59 &&
        script.seconds <= 59 && script.hundredths <= 99);
  return 0;
}
