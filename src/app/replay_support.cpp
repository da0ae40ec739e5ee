// What recording, playback and verifying share (replay_support.h).
//
// Index: Names | The replay file | The table | The private directory |
// Names a recording must not take

#include "app/replay_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/scorefile.h"
#include "platform/config.h"
#include "platform/headless/script.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "0"
#endif

// ---- Names ----
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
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

std::string Shown(std::string_view text) { return EscapeForMessage(text); }

// ---- The replay file ----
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

// ---- The table ----
TableFound ReadTable() {
  TableFound t;
  struct stat info;
  t.present = stat(kTopScoreFileName, &info) == 0;
  t.readable = t.present &&
               ReadSmallFile(kTopScoreFileName, kTopScoreReadLimit, &t.bytes);
  if (!t.readable) t.bytes.clear();  // the game reads no bytes either
  return t;
}

// ---- The private directory ----
namespace {

constexpr const char* kPlayPrefix = "traxel-replay-";
constexpr const char* kPlayLock = ".lock";

std::string TemporaryBase() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

// Removes the private directory `name` in `base` when no run holds its lock
// any more (it was killed): only a directory of this user, never through a
// link, and only the plain files in it (all a playback makes).
void ClearIfStale(int base, const char* name) {
  struct stat info;
  if (fstatat(base, name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
    return;
  int dir = openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  int lock = openat(dir, kPlayLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Without its lock file it may be a run's directory being made: left.
  bool stale = lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0;
  if (stale) {
    fchmod(dir, 0700);  // a playback may have made it read-only
    if (DIR* listing = fdopendir(dup(dir))) {
      while (const dirent* entry = readdir(listing)) {
        std::string_view file = entry->d_name;
        if (file != "." && file != "..") unlinkat(dir, entry->d_name, 0);
      }
      closedir(listing);
    }
    unlinkat(base, name, AT_REMOVEDIR);
  }
  if (lock >= 0) close(lock);
  close(dir);
}

void ClearStaleDirectories(const std::string& basePath) {
  int base = open(basePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return;
  if (DIR* listing = fdopendir(dup(base))) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
      std::string_view name = entry->d_name;
      if (name.substr(0, std::strlen(kPlayPrefix)) == kPlayPrefix)
        names.emplace_back(name);
    }
    closedir(listing);
    for (const std::string& name : names) ClearIfStale(base, name.c_str());
  }
  close(base);
}

// Writes all of `bytes`; false with errno set (EIO for a write that took
// nothing and said nothing).
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

bool PlayDirectory::Enter(const Replay& replay, std::string* why) {
  const ReplayHeader& header = replay.header;
  const std::string base = TemporaryBase();
  ClearStaleDirectories(base);
  std::string templ = base + "/" + kPlayPrefix + "XXXXXX";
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
  const std::string lock = path_ + "/" + kPlayLock;
  lock_ = open(lock.c_str(),
               O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_ >= 0) flock(lock_, LOCK_EX | LOCK_NB);
  if (header.tableFlags & kReplayTablePresent) {
    std::string table = path_ + "/" + kTopScoreFileName;
    int fd = open(table.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && WriteAll(fd, header.table);
    int error = errno;
    if (fd >= 0) close(fd);
    // Format 1 imitates a table that could not be written with its mode;
    // later formats fail the recorded saves themselves.
    if (ok && replay.format == 1 && !(header.tableFlags & kReplayTableWritable))
      ok = chmod(table.c_str(), 0444) == 0, error = errno;
    if (!ok) {
      *why = std::string("cannot copy the table: ") + std::strerror(error);
      Leave();
      return false;
    }
  }
  if (chdir(path_.c_str()) != 0) {
    *why = std::string("cannot enter its directory: ") + std::strerror(errno);
    Leave();
    return false;
  }
  if (replay.format == 1 && !(header.tableFlags & kReplayTableDirWritable))
    chmod(".", 0500);
  return true;
}

namespace {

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

}  // namespace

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
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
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
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return full;
  std::string entry = std::string(real) + (std::strcmp(real, "/") ? "/" : "") +
                      full.substr(slash + 1);
  std::free(real);
  return entry;
}

// The file a path leads to, links followed; empty when there is none.
std::string RealName(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string name = real ? real : "";
  std::free(real);
  return name;
}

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
      {RealName("/proc/self/exe"), "this program"},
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
