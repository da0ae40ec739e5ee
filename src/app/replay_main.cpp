// Recording, playing back and verifying replays (replay_main.h), on top of
// the replay file (platform/replay.h) and the machine's key observer.
//
// A run is determined by its start time of day, the high-score table it
// finds and each keystroke with the virtual moment it entered the buffer.
// A recording writes those as they happen, with a check of the machine's
// state every kCheckEveryUs of virtual time (taken as a keystroke enters, a
// moment the playback reaches with the same state) and the end: the moment,
// the final digest and the table left behind. A playback queues every
// keystroke at its moment, stops at the recorded end and compares.
//
// Index: Options | Files and directories | Recording | Playback |
// Verifying | Around a run

#include "app/replay_main.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "app/datadir.h"
#include "app/options.h"
#include "frontend/scorefile.h"
#include "platform/headless/headless.h"
#include "platform/replay.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "0"
#endif

static_assert(kReplayTableLimit == kTopScoreReadLimit,
              "a replay keeps as much of the table as the game reads");

namespace {

// Virtual time between two checks: one every 20 s costs about 2 KB an hour
// and places a divergence within 20 s of play.
constexpr uint64_t kCheckEveryUs = 20'000'000;
constexpr const char* kLastReplayName = "last.trx";

// ---- Options ----
std::string Absolute(const char* path) {
  if (path[0] == '/') return path;
  char* cwd = getcwd(nullptr, 0);
  std::string full = cwd ? std::string(cwd) + "/" + path : path;
  std::free(cwd);
  return full;
}

std::string Seconds(uint64_t micros) {
  char text[40];
  std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 " s",
                micros / 1'000'000, micros / 1000 % 1000);
  return text;
}

// ---- Files and directories ----
// Reads a replay file; false with a message for the user.
bool LoadReplay(const std::string& path, Replay* replay, std::string* why) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *why = "not a file";
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > kReplayReadLimit) {
    *why = "too large for a replay";
    return false;
  }
  std::string bytes;
  if (!ReadSmallFile(path.c_str(), kReplayReadLimit, &bytes)) {
    *why = "cannot be read";
    return false;
  }
  if (!ParseReplay(bytes, replay, why)) return false;
  if (replay->header.programVersion != TRAXEL_VERSION) {
    *why = "recorded by traxel " + replay->header.programVersion +
           "; this is traxel " TRAXEL_VERSION
           ", and a replay plays back only in the version that recorded it";
    return false;
  }
  return true;
}

// The high-score table as the game would find it now in the current
// directory (the game's own test: the name exists).
struct TableFound {
  bool present = false;
  std::string bytes;
};
TableFound ReadTable() {
  TableFound t;
  struct stat info;
  t.present = stat(kTopScoreFileName, &info) == 0;
  if (t.present &&
      !ReadSmallFile(kTopScoreFileName, kTopScoreReadLimit, &t.bytes))
    t.bytes.clear();  // unreadable: the game reads no bytes either
  return t;
}

// A playback runs in a fresh private directory holding a copy of the table
// the recorded run found, so the game's reads and saves there are the
// recorded run's, and nothing outside it is written. Removed afterwards;
// screenshots taken meanwhile are copied to where the program started.
class PlayDirectory {
 public:
  bool Enter(const ReplayHeader& header, std::string* why);
  void Leave();

 private:
  std::string path_, home_;
};

bool PlayDirectory::Enter(const ReplayHeader& header, std::string* why) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  std::string templ = base + "/traxel-replay-XXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  char* cwd = getcwd(nullptr, 0);
  home_ = cwd ? cwd : "";
  std::free(cwd);
  if (home_.empty() || !mkdtemp(name.data())) {
    *why = std::string("no directory to play it in: ") + std::strerror(errno);
    return false;
  }
  path_ = name.data();
  if (header.tableFlags & kReplayTablePresent) {
    std::string table = path_ + "/" + kTopScoreFileName;
    int fd = open(table.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write(fd, header.table.data(), header.table.size()) ==
                             static_cast<ssize_t>(header.table.size());
    if (fd >= 0) close(fd);
    if (ok && !(header.tableFlags & kReplayTableWritable))
      ok = chmod(table.c_str(), 0444) == 0;
    if (!ok) {
      *why = std::string("cannot copy the table: ") + std::strerror(errno);
      Leave();
      return false;
    }
  }
  if (chdir(path_.c_str()) != 0) {
    *why = std::string("cannot enter its directory: ") + std::strerror(errno);
    Leave();
    return false;
  }
  if (!(header.tableFlags & kReplayTableDirWritable)) chmod(".", 0500);
  return true;
}

// Copies `from` to `to` unless `to` exists.
void CopyNew(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  int out =
      in < 0 ? -1
             : open(to.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  char chunk[65536];
  ssize_t got = 0;
  while (out >= 0 && (got = read(in, chunk, sizeof chunk)) > 0)
    if (write(out, chunk, static_cast<size_t>(got)) != got) break;
  if (in >= 0) close(in);
  if (out >= 0) close(out);
}

void PlayDirectory::Leave() {
  if (path_.empty()) return;
  if (chdir(home_.c_str()) != 0) {
    // Stays in the removed directory; nothing more is written anyway.
  }
  chmod(path_.c_str(), 0700);
  if (DIR* dir = opendir(path_.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string file = path_ + "/" + std::string(name);
      if (name.substr(0, 7) == "traxel-" && name.size() > 4 &&
          name.substr(name.size() - 4) == ".png")
        CopyNew(file, home_ + "/" + std::string(name));
      unlink(file.c_str());
    }
    closedir(dir);
  }
  rmdir(path_.c_str());
  path_.clear();
}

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
    std::fprintf(stderr, "traxel: cannot write %s\n", finalScreen.c_str());
  if (!finalState.empty() && !PcWriteStateFile(finalState))
    std::fprintf(stderr, "traxel: cannot write %s\n", finalState.c_str());
}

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

// ---- Recording ----
struct Recording {
  bool active = false;
  ReplayEncoder encoder;
  std::vector<std::unique_ptr<ReplayFile>> files;
  // The last replay is made at the first keystroke, so a run that never
  // got one (no display, say) leaves the previous last replay alone.
  std::string lastPath, header;
  TableFound table;
  uint64_t lastCheck = 0;

  void Append(const std::string& bytes) {
    for (auto& f : files) f->Append(bytes);
  }
};
Recording rec;

void OnRecordedKey(uint64_t at, PcKeystroke key) {
  if (!rec.lastPath.empty()) {
    auto file = std::make_unique<ReplayFile>();
    std::string ignored;  // quietly without a last replay when it fails
    if (file->Create(rec.lastPath, rec.header, &ignored))
      rec.files.push_back(std::move(file));
    rec.lastPath.clear();
  }
  rec.Append(rec.encoder.Key(at, key));
  if (at - rec.lastCheck >= kCheckEveryUs) {
    rec.lastCheck = at;
    rec.Append(rec.encoder.Check(PcMachineDigest()));
  }
}

// Opens the recordings: `path` (may be empty) and, for a window run, the
// last replay. False with a message when `path` cannot be written.
bool StartRecording(const std::string& path, bool window, std::string* why) {
  ReplayHeader h;
  h.programVersion = TRAXEL_VERSION;
  h.clockStart = PcClockStart();
  rec.table = ReadTable();
  if (rec.table.present) {
    h.tableFlags |= kReplayTablePresent;
    h.table = rec.table.bytes;
    if (access(kTopScoreFileName, W_OK) == 0)
      h.tableFlags |= kReplayTableWritable;
  }
  if (access(".", W_OK | X_OK) == 0) h.tableFlags |= kReplayTableDirWritable;
  std::string first = rec.encoder.Begin(h);
  if (!path.empty()) {
    auto file = std::make_unique<ReplayFile>();
    if (!file->Create(path, first, why)) return false;
    rec.files.push_back(std::move(file));
  }
  if (window) {
    // Quietly without a last replay when the data directory cannot be had.
    std::string dir = PortDataDirectory();
    if (!dir.empty()) rec.lastPath = dir + "/" + kLastReplayName;
    rec.header = first;
  }
  rec.active = !rec.files.empty() || !rec.lastPath.empty();
  if (rec.active) PcSetKeyObserver(OnRecordedKey);
  return true;
}

void FinishRecording(int status) {
  if (!rec.active) return;
  rec.active = false;
  PcSetKeyObserver(nullptr);
  ReplayEnd end;
  end.at = PcNow();
  end.status = static_cast<uint8_t>(status);
  end.digest = PcMachineDigest();
  TableFound after = ReadTable();
  end.tableSaved =
      after.present && (!rec.table.present || after.bytes != rec.table.bytes);
  if (end.tableSaved) end.table = after.bytes;
  rec.Append(rec.encoder.End(end));
  for (auto& f : rec.files) f->Close();
}

// ---- Playback ----
// Thrown from the key observer when a check fails and the playback stops
// there (verification).
struct Diverged {};

struct Playback {
  bool active = false;
  Replay replay;
  bool stopAtDivergence = false;
  std::size_t entered = 0;    // keystrokes that entered the buffer so far
  std::size_t nextCheck = 0;  // the first check not yet compared
  bool diverged = false;
  std::string goodState;  // the state at the last check that matched
  PlayDirectory directory;
};
Playback pb;

void OnPlayedKey(uint64_t, PcKeystroke) {
  ++pb.entered;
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
  for (const ReplayKey& k : pb.replay.keys) PcQueueKey(k.at, k.key, true);
  PcSetStopTime(pb.replay.ended ? pb.replay.end.at : cutStop);
  PcSetKeyObserver(OnPlayedKey);
}

// Where the playback first went another way, as a sentence; empty when it
// matched the recording throughout.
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
  if (!r.ended) return "";
  std::vector<std::string> what;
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
  TableFound after = ReadTable();
  bool saved = after.present && (!(r.header.tableFlags & kReplayTablePresent) ||
                                 after.bytes != r.header.table);
  if (saved != r.end.tableSaved || (saved && after.bytes != r.end.table))
    what.push_back("the table it left differs");
  if (what.empty()) return "";
  std::string text = "it went another way " + since + ": ";
  for (std::size_t i = 0; i < what.size(); ++i)
    text += (i ? "; " : "") + what[i];
  return text;
}

// The entry a save put in the table, as "NAME, score N, level L", or empty.
std::string SavedEntry() {
  const Replay& r = pb.replay;
  if (!r.ended || !r.end.tableSaved) return "";
  TopScoreTable before = (r.header.tableFlags & kReplayTablePresent)
                             ? ParseTopScoreFile(r.header.table)
                             : DefaultTopScoreTable();
  TopScoreTable after = ParseTopScoreFile(r.end.table);
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    if (after.Name[k].view() == before.Name[k].view() &&
        after.Score[k] == before.Score[k] && after.Level[k] == before.Level[k])
      continue;
    char line[96];
    std::snprintf(line, sizeof line, "%s, score %.0f, level %d",
                  std::string(after.Name[k].view()).c_str(), after.Score[k],
                  after.Level[k]);
    return line;
  }
  return "";
}

// ---- Verifying ----
}  // namespace

int VerifyReplay(const std::string& path, int (*runGame)()) {
  std::string why;
  if (!LoadReplay(path, &pb.replay, &why)) {
    std::fprintf(stderr, "traxel: %s: %s\n", path.c_str(), why.c_str());
    return 2;
  }
  const Replay& r = pb.replay;
  if (!r.ended && r.checks.empty()) {
    std::printf("replay not verified: %s, before its first check\n",
                r.cutShort.c_str());
    return 1;
  }
  NoteFinalFiles();
  if (!pb.directory.Enter(r.header, &why)) {
    std::fprintf(stderr, "traxel: %s: %s\n", path.c_str(), why.c_str());
    return 2;
  }
  PcUseHeadless();
  PcHeadlessSetTimeLimit(UINT64_MAX / 1000);  // the stop time ends it
  pb.stopAtDivergence = true;
  // A file cut short is played to its last check, the last thing it proves.
  StartPlayback(r.checks.empty() ? 0 : KeyMoment(r.checks.back().keys));
  int status = 0;
  try {
    status = runGame();
  } catch (const Diverged&) {
  }
  PcSetKeyObserver(nullptr);
  std::string wrong = Divergence(status);
  WriteFinalFiles();
  std::string entry = SavedEntry();
  pb.directory.Leave();
  if (!wrong.empty()) {
    std::printf("replay not verified: %s\n", wrong.c_str());
    return 1;
  }
  if (!r.ended) {
    Result res = ResultOf(pb.goodState);
    std::printf(
        "replay verified as far as it goes (%s; checked to %s): score %s, "
        "level %s\n",
        r.cutShort.c_str(), Seconds(KeyMoment(r.checks.back().keys)).c_str(),
        res.score.c_str(), res.level.c_str());
    return 0;
  }
  std::string state;
  PcMachineDigest(&state);
  Result res = ResultOf(state);
  std::printf("replay verified: score %s, level %s\n", res.score.c_str(),
              res.level.c_str());
  if (!entry.empty()) std::printf("table entry: %s\n", entry.c_str());
  std::printf("played: %s, %zu keystrokes\n", Seconds(r.end.at).c_str(),
              r.keys.size());
  return 0;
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
  auto absolute = [](const std::string& path) {
    return path.empty() ? path : Absolute(path.c_str());
  };
  return {absolute(options.record), absolute(options.replay),
          absolute(options.verify)};
}

int BeginReplay(const ReplayOptions& options, bool window) {
  NoteFinalFiles();
  PcSetAbruptEndHook(OnAbruptEnd);
  std::string why;
  if (options.replay.empty()) {
    if (!StartRecording(options.record, window, &why)) {
      std::fprintf(stderr, "traxel: cannot record to %s: %s\n",
                   options.record.c_str(), why.c_str());
      return 2;
    }
    return 0;
  }
  if (!LoadReplay(options.replay, &pb.replay, &why) ||
      !pb.directory.Enter(pb.replay.header, &why)) {
    std::fprintf(stderr, "traxel: %s: %s\n", options.replay.c_str(),
                 why.c_str());
    return 2;
  }
  StartPlayback(pb.replay.keys.empty() ? 0 : pb.replay.keys.back().at);
  return 0;
}

int EndReplay(int status) {
  WriteFinalFiles();
  if (!pb.active) {
    FinishRecording(status);
    return status;
  }
  PcSetKeyObserver(nullptr);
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
    return 1;
  }
  std::string state;
  PcMachineDigest(&state);
  Result res = ResultOf(state);
  std::printf("replay played to its %s: score %s, level %s\n",
              r.ended ? "end, as recorded" : "cut", res.score.c_str(),
              res.level.c_str());
  return 0;
}
