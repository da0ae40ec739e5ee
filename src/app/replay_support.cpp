// What recording, playback and verifying share (replay_support.h).
//
// Index: Names | The replay file | The table | The private directory |
// Names a recording must not take

#include "app/replay_support.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/scorefile.h"
#include "platform/config.h"
#include "platform/headless/script.h"
#include "platform/os/files.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "0"
#endif

// ---- Names ----
std::string Absolute(const std::string& path) {
  return path.empty() ? path : PcAbsolutePath(path);
}

std::string Seconds(uint64_t micros) {
  char text[40];
  std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 " s",
                micros / 1'000'000, micros / 1000 % 1000);
  return text;
}

std::string Shown(std::string_view text) { return EscapeForMessage(text); }

// ---- The replay file ----
bool LoadReplay(const std::string& path, Replay* replay, std::string* why) {
  // Read one byte past the limit, so that a file larger than a replay may
  // be is told as such.
  std::string bytes;
  PcReadFailure failure;
  if (!PcReadSmallFile(path, kReplayReadLimit + 1, &bytes, &failure)) {
    *why = failure.kind == PcReadFailure::Directory ||
                   failure.kind == PcReadFailure::NotRegular
               ? "not a file"
               : failure.reason;
    return false;
  }
  if (bytes.size() > kReplayReadLimit) {
    *why = "too large for a replay";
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

// ---- The table ----
TableFound ReadTable() {
  TableFound t;
  t.present = PcKindOf(kTopScoreFileName) != PcFileKind::Missing;
  t.readable = t.present &&
               PcReadSmallFile(kTopScoreFileName, kTopScoreReadLimit, &t.bytes);
  if (!t.readable) t.bytes.clear();  // the game reads no bytes either
  return t;
}

// ---- The private directory ----
namespace {

constexpr const char* kPlayPrefix = "traxel-replay-";

}  // namespace

bool PlayDirectory::Enter(const Replay& replay, std::string* why) {
  const ReplayHeader& header = replay.header;
  PcClearStaleTemporaryDirectories(kPlayPrefix);
  home_ = PcCurrentDirectory();
  std::string reason;
  if (home_.empty() ||
      !PcMakeTemporaryDirectory(kPlayPrefix, &path_, &lock_, &reason)) {
    *why = "no directory to play it in: " +
           (home_.empty() ? std::string("no current directory") : reason);
    path_.clear();
    return false;
  }
  if (header.tableFlags & kReplayTablePresent) {
    // Format 1 imitates a table that could not be written with its mode;
    // later formats fail the recorded saves themselves.
    const bool readOnly =
        replay.format == 1 && !(header.tableFlags & kReplayTableWritable);
    if (!PcCreateNewFile(path_ + "/" + kTopScoreFileName, header.table,
                         readOnly, &reason)) {
      *why = "cannot copy the table: " + reason;
      Leave();
      return false;
    }
  }
  if (!PcChangeDirectory(path_)) {
    *why = "cannot enter its directory";
    Leave();
    return false;
  }
  if (replay.format == 1 && !(header.tableFlags & kReplayTableDirWritable))
    PcSetDirectoryWritable(".", false);
  return true;
}

void PlayDirectory::Leave() {
  if (path_.empty()) return;
  if (!PcChangeDirectory(home_)) {
    // Stays in the removed directory; nothing more is written anyway.
  }
  PcSetDirectoryWritable(path_, true);
  for (const std::string& name : PcListDirectory(path_)) {
    const std::string file = path_ + "/" + name;
    if (name.compare(0, 7, "traxel-") == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".png") == 0)
      PcCopyToNewFile(file, home_ + "/" + name);
    PcRemoveFile(file);
  }
  PcRemoveDirectory(path_);
  lock_.Close();
  path_.clear();
}

// ---- Names a recording must not take ----
namespace {

// The directory entry a path names, its directory made canonical (links in
// it followed, the last part kept): two paths to one entry give one string.
std::string EntryName(const std::string& path) {
  std::string full = Absolute(path);
  std::size_t slash = full.rfind('/');
  std::string dir = slash == 0 ? "/" : full.substr(0, slash);
  const std::string real = PcRealPath(dir);
  if (real.empty()) return full;
  return real + (real != "/" ? "/" : "") + full.substr(slash + 1);
}

// The file a path leads to, links followed; empty when there is none.
std::string RealName(const std::string& path) { return PcRealPath(path); }

}  // namespace

std::string TakenName(const std::string& file, const std::string& script) {
  const struct {
    std::string path;
    const char* what;
  } needed[] = {
      {Absolute(kTopScoreFileName), "the high-score table"},
      {Absolute(std::string(kTopScoreFileName) + ".lock"),
       "the high-score table's lock"},
      {script, "the script"},
      {PcConfigPath(), "the settings file"},
      {PcProgramPath(), "this program"},
  };
  // Replaced by a rename, FILE's own entry goes (a link there is replaced,
  // not followed): it must be none of theirs, nor the file one of theirs
  // leads to.
  const std::string entry = EntryName(file);
  for (const auto& n : needed) {
    if (n.path.empty()) continue;
    const std::string theirs = RealName(n.path);
    if (entry == EntryName(n.path) || (!theirs.empty() && entry == theirs))
      return n.what;
  }
  return "";
}
