// Playing back and verifying replays (replay_main.h), on top of the replay
// file (platform/replay.h), the recording (replay_record.cpp) and the
// machine's key observer.
//
// A run is determined by its start time of day, the high-score table it
// finds (and finds again at each later reading), how its saves of the table
// end, and each keystroke with the virtual moment it entered the buffer. A
// playback queues every keystroke at its moment, gives the game's readings
// of the table what the recorded run's found, fails the saves that failed,
// stops at the recorded end and compares.
//
// Index: Final files | What the run did | Playback | The verdict |
// Verifying | Around a run

#include "app/replay_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/replay_support.h"
#include "core/state.h"
#include "flow/flow.h"
#include "frontend/scorefile.h"
#include "platform/headless/headless.h"
#include "platform/present/screenshot.h"
#include "platform/replay.h"
#include "shell/shell.h"

static_assert(kReplayTableLimit == kTopScoreReadLimit,
              "a replay keeps as much of the table as the game reads");

namespace {

// ---- Final files ----
// The picture and the game state at the end of a run, for tests that
// compare a playback's end with the recorded run's: TRAXEL_FINAL_SCREEN=
// FILE.png and TRAXEL_FINAL_STATE=FILE (named from where the program
// started).
std::string finalScreen, finalState;

void NoteFinalFiles() {
  auto named = [](const char* variable) {
    const char* f = std::getenv(variable);
    return f && *f ? Absolute(f) : std::string();
  };
  finalScreen = named("TRAXEL_FINAL_SCREEN");
  finalState = named("TRAXEL_FINAL_STATE");
}

void WriteFinalFiles() {
  if (!finalScreen.empty() && !PcWriteScreenPng(finalScreen))
    std::fprintf(stderr, "traxel: cannot write %s\n",
                 Shown(finalScreen).c_str());
  if (!finalState.empty() && !PcWriteStateFile(finalState))
    std::fprintf(stderr, "traxel: cannot write %s\n",
                 Shown(finalState).c_str());
}

// ---- What the run did ----
// The best score of the run and its level, from the state record's dump.
struct Result {
  std::string score = "0", level = "1";
};
Result ResultOf(const std::string& state) {
  Result r;
  const std::string lines = "\n" + state;
  auto field = [&](const std::string& name, std::string* out) {
    std::size_t at = lines.find("\n" + name + "=");
    if (at == std::string::npos) return;
    std::size_t from = at + name.size() + 2;
    *out = lines.substr(from, lines.find('\n', from) - from);
  };
  field("HighScore", &r.score);
  field("HighScoreLevel", &r.level);
  return r;
}

// The settings that decide a score, as they stood when the run's best score
// was made (settings change only by keys, so a look as each keystroke
// enters, before the game reads it, and one at the end see them all).
struct Settings {
  std::string gameSpeed, meanieSpeed;
  int meanieSets = 1;
  bool mines = false;
};
struct SettingsWatch {
  bool scored = false;  // a best score was made (else the settings at the end)
  double best = 0;
  Settings atBest;

  static Settings Now() {
    return {std::string(G.GameSpeedText.view()),
            std::string(G.MeanieSpeedText.view()), G.MeanieSets,
            G.MinefieldChosen != 0};
  }
  void Look() {
    if (G.HighScore == best) return;
    scored = true;
    best = G.HighScore;
    atBest = Now();
  }
  std::string Line() const {
    const Settings s = scored ? atBest : Now();
    std::string meanies = s.meanieSets == 2   ? "two meanie sets"
                          : s.meanieSets == 1 ? "one meanie set"
                                              : "no meanies";
    return "settings: game speed " + s.gameSpeed + ", meanie speed " +
           s.meanieSpeed + ", " + meanies + ", mines " +
           (s.mines ? "on" : "off");
  }
};

// The test keys that took effect, as a line; empty for a clean run.
std::string TestKeysLine() {
  const TestKeyUses& used = TestKeysUsed();
  if (!used.Any()) return "";
  std::string line = "not a clean run: the test keys were used:";
  const char* sep = " ";
  auto add = [&](int n, const char* key) {
    if (n == 0) return;
    line += sep + std::string(key) + " " + std::to_string(n) +
            (n == 1 ? " time" : " times");
    sep = ", ";
  };
  add(used.nextLevel, "Alt-= (next level)");
  add(used.stopMeanies, "Alt-minus (no meanies)");
  add(used.extraLife, "Alt-0 (a life)");
  return line;
}

// ---- Playback ----
// Thrown from the key observer when a check fails and the playback stops
// there (verification).
struct Diverged {};

// The game's readings of the table get what the recorded run's found, its
// saves fail where the recorded run's failed; what this run's saves wrote
// and entered is kept for the verdict.
class PlaybackTable : public TopScoreWatcher {
 public:
  const Replay* replay = nullptr;
  bool saved = false;
  std::string lastSaved;
  std::vector<std::string> entries;  // "NAME, score N, level L"

  void Found(uint64_t n, TopScoreFound* found) override {
    for (const ReplayReading& t : replay->readings)
      if (t.n == n) *found = {t.present, t.read, t.bytes};
  }
  int BeforeSave(uint64_t n) override {
    for (const ReplaySaveFailure& f : replay->saveFailures)
      if (f.n == n) return f.error;
    return 0;
  }
  void Saved(uint64_t, int error, std::string_view bytes,
             const TopScoreTable& table, int entry) override {
    if (error != 0) return;
    saved = true;
    lastSaved.assign(bytes);
    if (entry <= 0) return;  // none, or a reset (F1)
    char line[96];
    std::snprintf(line, sizeof line, ", score %.0f, level %d",
                  table.Score[entry], table.Level[entry]);
    entries.push_back(Shown(table.Name[entry].view()) + line);
  }
};

struct Playback {
  bool active = false;
  Replay replay;
  bool stopAtDivergence = false;
  std::size_t entered = 0;    // keystrokes that entered the buffer so far
  std::size_t nextCheck = 0;  // the first check not yet compared
  bool diverged = false;
  std::string goodState;  // the state at the last check that matched
  PlayDirectory directory;
  PlaybackTable table;
  SettingsWatch settings;
};
Playback pb;

void OnPlayedKey(uint64_t, PcKeystroke) {
  ++pb.entered;
  pb.settings.Look();
  const std::vector<ReplayCheck>& checks = pb.replay.checks;
  if (pb.diverged || pb.nextCheck >= checks.size() ||
      checks[pb.nextCheck].keys != pb.entered)
    return;
  std::string state;
  if (PcMachineDigest(&state) == checks[pb.nextCheck].digest) {
    pb.goodState = std::move(state);
    ++pb.nextCheck;
    return;
  }
  pb.diverged = true;
  if (pb.stopAtDivergence) throw Diverged{};
}

// The moment keystroke number `n` (1-based) entered; 0 for none.
uint64_t KeyMoment(std::size_t n) {
  return n == 0 ? 0 : pb.replay.keys[n - 1].at;
}

// Queues the recorded keystrokes and stops the run at its recorded end:
// where it ended, or for a file cut short at `cutStop`.
void StartPlayback(uint64_t cutStop) {
  pb.active = true;
  PcSetClockStart(pb.replay.header.clockStart);
  // Heard from the first: a keystroke recorded at moment 0 enters the
  // buffer as it is queued, before the game has started.
  PcSetKeyObserver(OnPlayedKey);
  for (const ReplayKey& k : pb.replay.keys) PcQueueKey(k.at, k.key, true);
  // A run its player left (a closed window, a signal) is left there
  // again, so its playback saves the best score as the recording did.
  PcSetStopTime(pb.replay.ended ? pb.replay.end.at : cutStop,
                pb.replay.ended && pb.replay.end.left);
  pb.table.replay = &pb.replay;
  if (pb.replay.format >= 2) SetTopScoreWatcher(&pb.table);
}

void StopPlayback() {
  PcSetKeyObserver(nullptr);
  SetTopScoreWatcher(nullptr);
  pb.settings.Look();
}

// ---- The verdict ----
// Where the playback first went another way, as a sentence; empty when it
// matched the recording throughout. A check it never reached proves
// nothing, and so is not a match.
std::string Divergence(int status) {
  const Replay& r = pb.replay;
  std::size_t good = pb.nextCheck;
  std::string since = good == 0
                          ? "after the start"
                          : "after its check at " +
                                Seconds(KeyMoment(r.checks[good - 1].keys)) +
                                " (keystroke " +
                                std::to_string(r.checks[good - 1].keys) + ")";
  if (pb.diverged) {
    std::size_t keys = r.checks[good].keys;
    return "it went another way " + since + ": the machine differs at " +
           Seconds(KeyMoment(keys)) + " (keystroke " + std::to_string(keys) +
           ")";
  }
  std::vector<std::string> what;
  if (good < r.checks.size()) {
    std::size_t keys = r.checks[good].keys;
    what.push_back("its check at " + Seconds(KeyMoment(keys)) + " (keystroke " +
                   std::to_string(keys) +
                   ") was never reached: that keystroke did not enter the "
                   "buffer in time");
  }
  if (r.ended) {
    if (pb.entered != r.keys.size())
      what.push_back(std::to_string(r.keys.size() - pb.entered) + " of " +
                     std::to_string(r.keys.size()) +
                     " keystrokes never entered the buffer");
    if (PcNow() != r.end.at)
      what.push_back("the run ended at " + Seconds(PcNow()) + ", not at " +
                     Seconds(r.end.at));
    if (status != r.end.status)
      what.push_back("it ended with status " + std::to_string(status));
    if (PcMachineDigest() != r.end.digest)
      what.push_back("the final picture or state differs");
    bool saved = pb.table.saved;
    std::string left = pb.table.lastSaved;
    if (r.format == 1) {
      // Then the end held the file as found at the end, when it changed.
      TableFound after = ReadTable();
      saved = after.present && (!(r.header.tableFlags & kReplayTablePresent) ||
                                after.bytes != r.header.table);
      left = after.bytes;
    }
    if (saved != r.end.tableSaved || (saved && left != r.end.table))
      what.push_back("the table it left differs");
  }
  if (what.empty()) return "";
  if (good < r.checks.size() && what.size() == 1) return what[0];
  std::string text = "it went another way " + since + ": ";
  for (std::size_t i = 0; i < what.size(); ++i)
    text += (i ? "; " : "") + what[i];
  return text;
}

// The lines after the score: the settings, the table's entries, the test
// keys. Returns the status: verified, or not a clean run.
int VerdictLines() {
  std::printf("%s\n", pb.settings.Line().c_str());
  for (const std::string& entry : pb.table.entries)
    std::printf("table entry: %s\n", entry.c_str());
  std::string testKeys = TestKeysLine();
  if (testKeys.empty()) return kReplayVerified;
  std::printf("%s\n", testKeys.c_str());
  return kReplayNotClean;
}

// The work a replay may ask for: this many waits, and this many more per
// byte of it; past them a playback is refused. A wait ends a step of the
// game (empty looks at the keyboard do not count), and the costliest steps
// are those of play at game speed 0 with two meanie sets and mines, about
// 3.6 million an hour: the base allows near three hours of that (eleven at
// game speed 5), and each byte (a keystroke takes 3 to 5) 1.4 s more, some
// fifty times what a player's keystrokes at that speed take.
constexpr uint64_t kWaitsBase = 10'000'000;
constexpr uint64_t kWaitsPerByte = 5'000;

uint64_t WaitBudget(std::size_t bytes) {
  return kWaitsBase + kWaitsPerByte * static_cast<uint64_t>(bytes);
}

}  // namespace

// ---- Verifying ----
int VerifyReplay(const std::string& path, int (*runGame)()) {
  std::string why;
  const std::string shown = Shown(path);
  if (!LoadReplay(path, &pb.replay, &why)) {
    std::fprintf(stderr, "traxel: %s: %s\n", shown.c_str(), why.c_str());
    return kReplayRefused;
  }
  const Replay& r = pb.replay;
  if (!r.ended && r.checks.empty()) {
    std::printf("replay not verified: %s, before its first check\n",
                r.cutShort.c_str());
    return kReplayDiffers;
  }
  NoteFinalFiles();
  if (!pb.directory.Enter(r, &why)) {
    // Not the replay's fault: nothing was checked.
    std::fprintf(stderr, "traxel: %s: not checked: %s\n", shown.c_str(),
                 why.c_str());
    return kReplayNotChecked;
  }
  PcUseHeadless();
  PcHeadlessSetTimeLimit(UINT64_MAX / 1000);  // the stop time ends it
  PcSetWaitLimit(WaitBudget(r.length));
  pb.stopAtDivergence = true;
  // A file cut short is played to its last check, the last thing it proves.
  StartPlayback(r.checks.empty() ? 0 : KeyMoment(r.checks.back().keys));
  int status = 0;
  try {
    status = runGame();
  } catch (const Diverged&) {
  }
  StopPlayback();
  const uint64_t length = r.ended ? r.end.at : KeyMoment(r.checks.back().keys);
  if (PcSignalNoted()) {
    pb.directory.Leave();
    std::printf(
        "replay not verified: the verification was interrupted at %s "
        "of %s\n",
        Seconds(PcNow()).c_str(), Seconds(length).c_str());
    return kReplayInterrupted;
  }
  if (PcWaitLimitReached()) {
    pb.directory.Leave();
    std::fprintf(stderr,
                 "traxel: %s: refused: it asks for more play than a replay "
                 "of %zu bytes may (stopped at %s of %s)\n",
                 shown.c_str(), r.length, Seconds(PcNow()).c_str(),
                 Seconds(length).c_str());
    return kReplayRefused;
  }
  std::string wrong = Divergence(status);
  WriteFinalFiles();
  pb.directory.Leave();
  if (!wrong.empty()) {
    std::printf("replay not verified: %s\n", wrong.c_str());
    return kReplayDiffers;
  }
  if (!r.ended) {
    Result res = ResultOf(pb.goodState);
    std::printf(
        "replay verified as far as it goes (%s; checked to %s): score %s, "
        "level %s\n",
        r.cutShort.c_str(), Seconds(length).c_str(), res.score.c_str(),
        res.level.c_str());
    return VerdictLines();
  }
  std::string state;
  PcMachineDigest(&state);
  Result res = ResultOf(state);
  std::printf("replay verified: score %s, level %s\n", res.score.c_str(),
              res.level.c_str());
  int verdict = VerdictLines();
  std::printf("played: %s, %zu keystrokes\n", Seconds(r.end.at).c_str(),
              r.keys.size());
  return verdict;
}

// ---- Around a run ----
namespace {

// The display was lost: the program ends at once, from inside the window
// system's call. What is recorded gets its end; a playback's directory goes.
void OnAbruptEnd() {
  FinishRecording(0);
  pb.directory.Leave();
}

}  // namespace

ReplayOptions ReplayOptionsOf(const Options& options) {
  return {Absolute(options.record), Absolute(options.replay),
          Absolute(options.verify),
          options.headless ? Absolute(options.script) : std::string()};
}

int BeginReplay(const ReplayOptions& options, bool window) {
  NoteFinalFiles();
  PcSetAbruptEndHook(OnAbruptEnd);
  std::string why;
  if (options.replay.empty()) {
    const std::string taken =
        options.record.empty() ? "" : TakenName(options.record, options.script);
    if (!taken.empty()) {
      std::fprintf(stderr, "traxel: cannot record to %s: it is %s\n",
                   Shown(options.record).c_str(), taken.c_str());
      return kReplayRefused;
    }
    if (!StartRecording(options.record, window, &why)) {
      std::fprintf(stderr, "traxel: cannot record to %s: %s\n",
                   Shown(options.record).c_str(), why.c_str());
      return kReplayRefused;
    }
    return 0;
  }
  const std::string shown = Shown(options.replay);
  if (!LoadReplay(options.replay, &pb.replay, &why)) {
    std::fprintf(stderr, "traxel: %s: %s\n", shown.c_str(), why.c_str());
    return kReplayRefused;
  }
  if (!pb.directory.Enter(pb.replay, &why)) {
    // As for --verify: this machine's trouble, not the replay's.
    std::fprintf(stderr, "traxel: %s: not played back: %s\n", shown.c_str(),
                 why.c_str());
    return kReplayNotChecked;
  }
  StartPlayback(pb.replay.keys.empty() ? 0 : pb.replay.keys.back().at);
  return 0;
}

int EndReplay(int status) {
  WriteFinalFiles();
  if (!pb.active) return FinishRecording(status);
  StopPlayback();
  if (status == kGraphicsErrorStatus) {
    // No window to play it in: nothing was played, and no verdict is due.
    pb.directory.Leave();
    return status;
  }
  const Replay& r = pb.replay;
  uint64_t length = r.ended ? r.end.at : KeyMoment(r.keys.size());
  // The window's Esc ends a playback before its recorded end (a playback
  // that went another way is caught by its checks).
  bool stopped = PcNow() < length && !pb.diverged;
  std::string wrong = stopped ? "" : Divergence(status);
  pb.directory.Leave();
  if (stopped) {
    std::printf("replay stopped at %s of %s\n", Seconds(PcNow()).c_str(),
                Seconds(length).c_str());
    return 0;
  }
  if (!wrong.empty()) {
    std::printf("replay played, but %s\n", wrong.c_str());
    return kReplayDiffers;
  }
  std::string state;
  PcMachineDigest(&state);
  Result res = ResultOf(state);
  std::printf("replay played to its %s: score %s, level %s\n",
              r.ended ? "end, as recorded" : "cut", res.score.c_str(),
              res.level.c_str());
  return VerdictLines();
}
