// Recording a run (replay_support.h): the header as the run starts, each
// keystroke the moment it enters the buffer, a check of the machine every
// kCheckEveryUs of virtual time, what the game's readings of the table found
// where a playback's copy would not show it, the saves that failed, and the
// end. Written as play goes to --record FILE and, in the window, to the
// last replay.
//
// Index: The files | The table | Keystrokes | Starting and finishing

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/replay_support.h"
#include "frontend/scorefile.h"
#include "platform/os/files.h"
#include "platform/os/places.h"
#include "platform/replay.h"
#include "platform/sdl/sdl_backend.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "0"
#endif

namespace {

// Virtual time between two checks: one every 20 s costs about 2 KB an hour
// and places a divergence within 20 s of play.
constexpr uint64_t kCheckEveryUs = 20'000'000;
constexpr const char* kLastReplayName = "last.trx";

// ---- The files ----
struct Target {
  std::string path;
  bool asked = false;  // --record FILE; else the last replay
  std::unique_ptr<ReplayFile> file;
  bool told = false;     // its failed write was said
  std::size_t keys = 0;  // keystrokes it holds when it failed
};

struct Recording {
  bool active = false;
  bool window = false;
  ReplayEncoder encoder;
  std::vector<Target> targets;
  // The last replay is made at the first keystroke, so a run that never
  // got one (no display, say) leaves the previous last replay alone.
  std::string lastPath, header;
  // Every byte so far, to write the file again when another run took its
  // name meanwhile (a replay is tens of kilobytes an hour).
  std::string bytes;
  bool bytesWhole = true;
  std::size_t keys = 0;
  uint64_t lastCheck = 0;

  // `key`: `more` is the record of keystroke number `keys`.
  void Append(const std::string& more, bool key = false);
};
Recording rec;

void Recording::Append(const std::string& more, bool key) {
  if (bytesWhole && bytes.size() + more.size() <= kReplayReadLimit)
    bytes += more;
  else
    bytesWhole = false;
  for (Target& t : targets) {
    if (t.file->Failed()) continue;
    t.file->Append(more);
    if (!t.file->Failed()) continue;
    // Said the moment it happens: the run goes on, but its replay is cut.
    t.keys = key ? keys - 1 : keys;  // the keystrokes it holds whole
    t.told = true;
    const std::string why = std::strerror(t.file->Error());
    std::fprintf(stderr,
                 "traxel: %s: the replay is incomplete from keystroke %zu "
                 "on: %s\n",
                 Shown(t.path).c_str(), t.keys + 1, why.c_str());
    if (window) PcSdlShowNote("replay incomplete: " + why);
  }
}

// ---- The table ----
// What the game's readings of the table find and how its saves end. A
// playback reads the copy of the table the header holds, changed only by
// its own saves; a reading that finds anything else (another game saved
// meanwhile) is recorded, and so is a save that failed.
class TableWatcher : public TopScoreWatcher {
 public:
  void Start(const TableFound& found) {
    copy_ = {found.present, found.present, found.bytes};
  }
  void Found(uint64_t n, TopScoreFound* found) override {
    if (*found == copy_) return;
    rec.Append(rec.encoder.Reading(
        {n, found->present, found->readable, found->bytes, rec.keys}));
  }
  int BeforeSave(uint64_t) override { return 0; }
  void Saved(uint64_t n, int error, std::string_view bytes,
             const TopScoreTable&, int) override {
    if (error != 0) {
      rec.Append(rec.encoder.SaveFailure({n, error, rec.keys}));
      return;
    }
    copy_ = {true, true, std::string(bytes)};
    saved = true;
    lastSaved.assign(bytes);
  }

  bool saved = false;
  std::string lastSaved;

 private:
  TopScoreFound copy_;
};
TableWatcher table;

// ---- Keystrokes ----
void OnRecordedKey(uint64_t at, PcKeystroke key) {
  if (!rec.lastPath.empty()) {
    Target t;
    t.path = rec.lastPath;
    t.file = std::make_unique<ReplayFile>();
    std::string ignored;  // quietly without a last replay when it fails
    if (t.file->Create(rec.lastPath, rec.header, &ignored))
      rec.targets.push_back(std::move(t));
    rec.lastPath.clear();
  }
  ++rec.keys;
  rec.Append(rec.encoder.Key(at, key), true);
  if (at - rec.lastCheck >= kCheckEveryUs) {
    rec.lastCheck = at;
    rec.Append(rec.encoder.Check(PcMachineDigest()));
  }
}

}  // namespace

// ---- Starting and finishing ----
bool StartRecording(const std::string& path, bool window, std::string* why) {
  ReplayHeader h;
  h.programVersion = TRAXEL_VERSION;
  h.clockStart = PcClockStart();
  const TableFound found = ReadTable();
  if (found.present) {
    h.tableFlags |= kReplayTablePresent;
    h.table = found.bytes;
    if (PcMayWrite(kTopScoreFileName)) h.tableFlags |= kReplayTableWritable;
  }
  if (PcMayWriteIn(".")) h.tableFlags |= kReplayTableDirWritable;
  std::string first = rec.encoder.Begin(h);
  rec.bytes = first;
  rec.window = window;
  if (!path.empty()) {
    Target t;
    t.path = path;
    t.asked = true;
    t.file = std::make_unique<ReplayFile>();
    bool discarded = false;
    if (!t.file->Create(path, first, why, &discarded)) return false;
    if (discarded)
      std::fprintf(stderr,
                   "traxel: %s is the null device: the replay is discarded\n",
                   Shown(path).c_str());
    rec.targets.push_back(std::move(t));
  }
  if (window) {
    // Quietly without a last replay when the data directory cannot be had.
    std::string dir = PcDataDirectory();
    if (!dir.empty()) rec.lastPath = dir + "/" + kLastReplayName;
    rec.header = first;
  }
  rec.active = !rec.targets.empty() || !rec.lastPath.empty();
  if (rec.active) {
    table.Start(found);
    SetTopScoreWatcher(&table);
    PcSetKeyObserver(OnRecordedKey);
  }
  return true;
}

int FinishRecording(int status) {
  if (!rec.active) return status;
  rec.active = false;
  PcSetKeyObserver(nullptr);
  SetTopScoreWatcher(nullptr);
  ReplayEnd end;
  end.at = PcNow();
  end.status = static_cast<uint8_t>(status);
  end.digest = PcMachineDigest();
  end.left = PcLeftByPlayer();
  end.tableSaved = table.saved;
  end.table = table.lastSaved;
  rec.Append(rec.encoder.End(end));
  int result = status;
  for (Target& t : rec.targets) {
    const std::string shown = Shown(t.path);
    bool whole = !t.file->Failed();
    // Another run put its replay under this name meanwhile: this run ended
    // later, so its replay takes the name again (the last replay is the
    // run that ended last).
    if (whole && !t.file->Holds(t.path)) {
      std::string error = "it is larger than a replay may be";
      ReplayFile again;
      bool rewritten =
          rec.bytesWhole && again.Create(t.path, rec.bytes, &error);
      again.Close();
      if (rewritten)
        std::fprintf(
            stderr,
            "traxel: %s: another run replaced this run's replay "
            "meanwhile; written again (the replay under a name is the run "
            "that ended last)\n",
            shown.c_str());
      else
        std::fprintf(stderr,
                     "traxel: %s: another run replaced this run's replay "
                     "meanwhile, and it cannot be written again: %s\n",
                     shown.c_str(), error.c_str());
      whole = rewritten;
    }
    t.file->Close();
    if (!whole) {
      if (t.told)
        std::fprintf(stderr,
                     "traxel: %s: the replay is incomplete: it holds %zu of "
                     "%zu keystrokes and no end\n",
                     shown.c_str(), t.keys, rec.keys);
      if (t.asked && result == 0) result = kReplayIncomplete;
    }
  }
  return result;
}
