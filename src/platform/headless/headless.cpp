// The headless backend: virtual time, the script's virtual timeline, the
// scripted typist and the speaker log. Deterministic for a given script.
//
// Index: State | Script timeline | Backend | Public functions

#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>

#include "platform/backend.h"
#include "platform/headless/script.h"
#include "platform/present/screenshot.h"

// ---- State ----
namespace {

struct HeadlessState {
  std::vector<PcSoundEvent> soundLog;
  bool displayFails = false;
  // Without a script nothing would ever end a poll loop that waits for a
  // key (a menu, a prompt): in-process runs end once this much virtual time
  // has passed.
  uint64_t unscriptedLimit = 10ull * 60 * 1'000'000;
  // The script, when one is loaded.
  bool scripted = false;
  Script script;
  size_t next = 0;   // first command not yet run
  uint64_t due = 0;  // script time the next command is due at
  // The Pause key stops the program's time while the script's goes on:
  // script time is the program's plus every paused stretch.
  bool paused = false;
  uint64_t pausedTotal = 0;  // microseconds
  bool closed = false;       // the script's `close` has run
};

HeadlessState hs;

// Keystrokes typed ahead wait for room in the 15-key buffer, so a script
// (or a test) can queue any number of them and none is lost to a full
// buffer.
void Type(PcKeystroke key) { PcQueueKey(PcNow(), key, true); }

uint64_t ScriptNow() { return PcNow() + hs.pausedTotal; }

// A scripted key while the machine runs is typed; Pause freezes it, and the
// next key after that (Pause again included) is swallowed and thaws it, as
// the PC's BIOS did.
void Press(PcKeystroke key) {
  bool pause =
      key.ascii == kPauseKeystroke.ascii && key.scan == kPauseKeystroke.scan;
  if (hs.paused) {
    hs.paused = false;
  } else if (pause) {
    hs.paused = true;
  } else {
    Type(key);
  }
}

// ---- Script timeline ----
// Commands run in order as the program's virtual time reaches them; `wait`
// moves the due time on. Due times add up from the previous due time, not
// from the moment a command happened to run, so the timeline does not drift
// with the length of the program's own waits.
void RunDueCommands() {
  if (!hs.scripted) return;
  for (;;) {
    bool more = hs.next < hs.script.commands.size();
    if (more && hs.due > ScriptNow() && hs.paused) {
      // Frozen: the script's time runs on to its next command at once,
      // while the program's stands still.
      hs.pausedTotal += hs.due - ScriptNow();
    }
    if (!more || hs.due > ScriptNow()) break;
    const ScriptCommand& cmd = hs.script.commands[hs.next++];
    switch (cmd.op) {
      case ScriptOp::Key:
      case ScriptOp::Type:
        for (PcKeystroke key : cmd.keys) Press(key);
        break;
      case ScriptOp::Wait:
        hs.due += static_cast<uint64_t>(cmd.ms) * 1000;
        break;
      case ScriptOp::Close:
        // The window closed by its player: the run ends where the window
        // would end it, at the next moment time would move on (or a read
        // would wait), keeping the best score as that way out does.
        hs.closed = true;
        break;
      case ScriptOp::Screen:
      case ScriptOp::Pixels:
      case ScriptOp::State:
      case ScriptOp::Sound: {
        bool written = cmd.op == ScriptOp::Screen   ? PcWriteScreenPng(cmd.file)
                       : cmd.op == ScriptOp::Pixels ? PcWritePixelsPgm(cmd.file)
                       : cmd.op == ScriptOp::State  ? PcWriteStateFile(cmd.file)
                                                    : PcWriteSoundLog(cmd.file);
        // The writer said why; this says which line of the script it was.
        if (!written)
          std::fprintf(stderr,
                       "traxel: line %d of the script: %s not written\n",
                       cmd.line, EscapeForMessage(cmd.file).c_str());
        break;
      }
    }
  }
}

bool ScriptFinished(uint64_t now) {
  return hs.scripted && hs.next >= hs.script.commands.size() &&
         hs.due <= now + hs.pausedTotal;
}

// ---- Backend ----
class HeadlessBackend : public PcBackend {
 public:
  bool OpenDisplay() override { return !hs.displayFails; }
  void CloseDisplay() override {}
  // Time runs as fast as the program asks. Every call that lets time pass
  // comes here first; once the script is used up (every command run, its
  // last wait over) the run ends at the next one, so keys typed by the last
  // command can still be read before it. Commands falling due during a
  // wait run at its end (Poll).
  uint64_t Reach(uint64_t now, uint64_t target) override {
    RunDueCommands();
    if (hs.closed) throw ProgramExit{0, true};
    if (ScriptFinished(now)) throw ProgramExit{0};
    if (!hs.scripted && now >= hs.unscriptedLimit) throw ProgramExit{0};
    return target;
  }
  void Poll(uint64_t) override { RunDueCommands(); }
  uint64_t WaitForInput(uint64_t now) override {
    // Nothing typed and nothing coming: the program would wait for ever.
    // Without a script that ends the run; with one, time jumps to the next
    // command.
    if (hs.closed) throw ProgramExit{0, true};
    if (!hs.scripted || hs.next >= hs.script.commands.size())
      throw ProgramExit{0};
    return std::max(now, hs.due - std::min(hs.due, hs.pausedTotal));
  }
  void ToneChanged(uint64_t at, int hz) override {
    hs.soundLog.push_back({at, hz});
  }
};

HeadlessBackend backend;

}  // namespace

// ---- Public functions ----
void PcUseHeadless() {
  PcInstallBackend(&backend);
  hs = HeadlessState{};
}

bool PcHeadlessLoadScript(std::string_view text, std::string* error) {
  Script script;
  if (!ParseScript(text, &script, error)) return false;
  hs.script = std::move(script);
  hs.scripted = true;
  hs.next = 0;
  hs.due = PcNow();
  if (hs.script.hasClock)
    PcHeadlessSetClock(hs.script.hours, hs.script.minutes, hs.script.seconds,
                       hs.script.hundredths);
  return true;
}

int PcHeadlessFirstUnrunLine() {
  if (!hs.scripted || hs.next >= hs.script.commands.size()) return 0;
  return hs.script.commands[hs.next].line;
}

void PcHeadlessPushKey(uint8_t ascii) { Type({ascii, 0}); }

void PcHeadlessPushExtended(uint8_t scanCode) { Type({0, scanCode}); }

void PcHeadlessType(std::string_view text) {
  for (char c : text) Type({static_cast<uint8_t>(c), 0});
}

bool PcHeadlessPushKeyName(std::string_view name) {
  PcKeystroke key;
  if (!ParseKeyName(name, &key)) return false;
  Type(key);
  return true;
}

void PcHeadlessSetClock(int hours, int minutes, int seconds, int hundredths) {
  uint64_t start =
      ((static_cast<uint64_t>(hours) * 60 + minutes) * 60 + seconds) *
          1'000'000 +
      static_cast<uint64_t>(hundredths) * 10'000;
  // Virtual 0 maps to `start`.
  PcSetClockStart(start);
}

void PcHeadlessFailDisplay(bool fail) { hs.displayFails = fail; }

void PcHeadlessSetTimeLimit(uint64_t ms) { hs.unscriptedLimit = ms * 1000; }

const std::vector<PcSoundEvent>& PcHeadlessSoundLog() { return hs.soundLog; }
