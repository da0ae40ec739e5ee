// The headless backend: virtual time, the script's virtual timeline, the
// scripted typist and the speaker log. Deterministic for a given script.
//
// Index: State | Script timeline | Backend | Public functions

#include "platform/headless/headless.h"

#include <deque>

#include "platform/backend.h"
#include "platform/headless/script.h"

// ---- State ----
namespace {

constexpr uint64_t kMicrosPerDay = 86'400'000'000ull;

struct HeadlessState {
  uint64_t now = 0;  // virtual microseconds since the start
  uint64_t clockStart = 12ull * 3600 * 1'000'000;  // time of day at now = 0
  // Keystrokes typed ahead: the typist feeds them into the 15-key buffer as
  // room appears, so a script (or a test) can queue any number of them and
  // none is lost to a full buffer.
  std::deque<PcKeystroke> typed;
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
  uint64_t due = 0;  // virtual time the next command is due at
};

HeadlessState hs;

void FeedTypist() {
  while (!hs.typed.empty() && PcKeyBufferPut(hs.typed.front()))
    hs.typed.pop_front();
}

// ---- Script timeline ----
// Commands run in order as the program's virtual time reaches them; `wait`
// moves the due time on. Due times add up from the previous due time, not
// from the moment a command happened to run, so the timeline does not drift
// with the length of the program's own waits.
void RunDueCommands() {
  if (!hs.scripted) return;
  while (hs.next < hs.script.commands.size() && hs.due <= hs.now) {
    const ScriptCommand& cmd = hs.script.commands[hs.next++];
    switch (cmd.op) {
      case ScriptOp::Key:
      case ScriptOp::Type:
        hs.typed.insert(hs.typed.end(), cmd.keys.begin(), cmd.keys.end());
        break;
      case ScriptOp::Wait:
        hs.due += static_cast<uint64_t>(cmd.ms) * 1000;
        break;
      case ScriptOp::Screen:
        PcWriteScreenPng(cmd.file);
        break;
      case ScriptOp::Pixels:
        PcWritePixelsPgm(cmd.file);
        break;
      case ScriptOp::State:
        PcWriteStateFile(cmd.file);
        break;
      case ScriptOp::Sound:
        PcWriteSoundLog(cmd.file);
        break;
    }
  }
  FeedTypist();
}

bool ScriptFinished() {
  return hs.scripted && hs.next >= hs.script.commands.size() &&
         hs.due <= hs.now;
}

// Every call that lets time pass comes through here. Once the script is used
// up (every command run, its last wait over) the run ends at the next such
// call, so keys typed by the last command can still be read before it.
void Advance(uint64_t micros) {
  RunDueCommands();
  if (ScriptFinished()) throw ProgramExit{0};
  if (!hs.scripted && hs.now >= hs.unscriptedLimit) throw ProgramExit{0};
  hs.now += micros;
  RunDueCommands();
}

// ---- Backend ----
class HeadlessBackend : public PcBackend {
 public:
  bool OpenDisplay() override { return !hs.displayFails; }
  void CloseDisplay() override {}
  void WaitRetrace() override {
    // The next 70 Hz frame boundary strictly after now.
    uint64_t frame = hs.now * kRetraceHz / 1'000'000 + 1;
    uint64_t at = (frame * 1'000'000 + kRetraceHz - 1) / kRetraceHz;
    Advance(at - hs.now);
  }
  void Delay(int ms) override { Advance(static_cast<uint64_t>(ms) * 1000); }
  uint64_t Micros() override { return hs.now; }
  PcTimeOfDay TimeOfDay() override {
    uint64_t t = (hs.clockStart + hs.now) % kMicrosPerDay;
    uint64_t hundredths = t / 10'000;
    return {static_cast<int>(hundredths / 360'000),
            static_cast<int>(hundredths / 6'000 % 60),
            static_cast<int>(hundredths / 100 % 60),
            static_cast<int>(hundredths % 100)};
  }
  void SetTone(int hz) override { hs.soundLog.push_back({hs.now, hz}); }
  void Poll() override {
    RunDueCommands();
    FeedTypist();
  }
  void IdlePoll() override { Advance(1000); }
  void WaitForKey() override {
    // Nothing typed and nothing coming: the program would wait for ever.
    // Without a script that ends the run; with one, time jumps to the next
    // command.
    if (!hs.scripted || hs.next >= hs.script.commands.size())
      throw ProgramExit{0};
    if (hs.due > hs.now) hs.now = hs.due;
    RunDueCommands();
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
  hs.due = hs.now;
  if (hs.script.hasClock)
    PcHeadlessSetClock(hs.script.hours, hs.script.minutes, hs.script.seconds,
                       hs.script.hundredths);
  return true;
}

int PcHeadlessFirstUnrunLine() {
  if (!hs.scripted || hs.next >= hs.script.commands.size()) return 0;
  return hs.script.commands[hs.next].line;
}

void PcHeadlessPushKey(uint8_t ascii) {
  hs.typed.push_back({ascii, 0});
  FeedTypist();
}

void PcHeadlessPushExtended(uint8_t scanCode) {
  hs.typed.push_back({0, scanCode});
  FeedTypist();
}

void PcHeadlessType(std::string_view text) {
  for (char c : text) hs.typed.push_back({static_cast<uint8_t>(c), 0});
  FeedTypist();
}

bool PcHeadlessPushKeyName(std::string_view name) {
  PcKeystroke key;
  if (!ParseKeyName(name, &key)) return false;
  hs.typed.push_back(key);
  FeedTypist();
  return true;
}

void PcHeadlessSetClock(int hours, int minutes, int seconds, int hundredths) {
  uint64_t start =
      ((static_cast<uint64_t>(hours) * 60 + minutes) * 60 + seconds) *
          1'000'000 +
      static_cast<uint64_t>(hundredths) * 10'000;
  // Keep the current time of day's relation: virtual 0 maps to `start`.
  hs.clockStart = start % kMicrosPerDay;
}

void PcHeadlessFailDisplay(bool fail) { hs.displayFails = fail; }

void PcHeadlessSetTimeLimit(uint64_t ms) { hs.unscriptedLimit = ms * 1000; }

const std::vector<PcSoundEvent>& PcHeadlessSoundLog() { return hs.soundLog; }
