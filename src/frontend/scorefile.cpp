// The high-score file as bytes: writing the 21-line form, reading it back
// leniently, and replacing the file so that a crash never loses the table.
//
// Index: Writing - Reading numbers - Reading the file - File access -
// Entering a score - Games saving at once.
#include "frontend/scorefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

// ---- Writing ----

TopScoreTable DefaultTopScoreTable() {
  TopScoreTable table;
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    table.Name[k] = "NoName";
    table.Score[k] = 0;
    table.Level[k] = 0;
  }
  return table;
}

std::string FormatScoreField(double value) {
  // Nothing the game keeps is infinite or NaN (the reader refuses them), and
  // a negative zero is written as the zero it equals.
  if (!std::isfinite(value) || value == 0) value = 0;
  char digits[48];
  std::snprintf(digits, sizeof digits, "%.10E", value);
  return value < 0 ? std::string(digits) : " " + std::string(digits);
}

std::string FormatTopScoreFile(const TopScoreTable& table) {
  std::string out;
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    out += table.Name[k].view();
    out += "\r\n";
    out += FormatScoreField(table.Score[k]);
    out += "\r\n";
    out += std::to_string(table.Level[k]);
    out += "\r\n";
  }
  return out;
}

// ---- Reading numbers ----

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseWholeLowByte(std::string_view token, int* lowByte) {
  if (token.empty()) return false;
  // Only the low 8 bits are kept, so the value is accumulated modulo 256:
  // any length of digits is read without overflow.
  int value = 0;
  if (token[0] == '$') {
    if (token.size() < 2) return false;
    for (char c : token.substr(1)) {
      int h = HexValue(c);
      if (h < 0) return false;
      value = (value * 16 + h) & 0xFF;
    }
    *lowByte = value;
    return true;
  }
  bool negative = false;
  std::size_t i = 0;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    i = 1;
  }
  if (i == token.size()) return false;
  for (; i < token.size(); ++i) {
    if (!IsDigit(token[i])) return false;
    value = (value * 10 + (token[i] - '0')) & 0xFF;
  }
  *lowByte = negative ? (256 - value) & 0xFF : value;
  return true;
}

// The decimal magnitude a valid real token stands for, roughly: used only to
// tell an overflow from an underflow when the conversion reports either.
static long RoughDecimalExponent(std::string_view token) {
  std::size_t i = 0;
  if (token[i] == '+' || token[i] == '-') ++i;
  long position = 0;  // exponent of the first significant digit
  bool seenSignificant = false, afterPoint = false;
  long intDigits = 0, leadingFractionZeros = 0;
  for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
    char c = token[i];
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (!afterPoint) {
      if (seenSignificant || c != '0') {
        seenSignificant = true;
        ++intDigits;
      }
    } else if (!seenSignificant) {
      if (c == '0') {
        ++leadingFractionZeros;
      } else {
        seenSignificant = true;
      }
    }
  }
  position = intDigits > 0 ? intDigits - 1 : -(leadingFractionZeros + 1);
  long exponent = 0;
  bool negativeExponent = false;
  if (i < token.size()) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
      negativeExponent = token[i] == '-';
      ++i;
    }
    for (; i < token.size(); ++i) {
      if (exponent < 1000000) exponent = exponent * 10 + (token[i] - '0');
    }
  }
  return position + (negativeExponent ? -exponent : exponent);
}

bool ParseScoreToken(std::string_view token, double* value) {
  // The accepted form: [sign] digits [. digits] [E [sign] digits], with at
  // least one digit before or after the point. "nan", "inf", hexadecimal
  // and anything else are not numbers.
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && IsDigit(token[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < token.size() && IsDigit(token[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != token.size()) return false;

  // strtod rather than std::from_chars, which not every standard library
  // has for doubles (the browser build's does not). The program keeps the
  // "C" locale, so the point is '.', and the form was checked above: both
  // read the same value, both report a value out of range.
  const std::string body(token);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(body.c_str(), &end);
  if (errno == ERANGE) {
    if (RoughDecimalExponent(token) > 0) return false;  // too large
    v = 0;                                              // underflow
  } else if (end != body.c_str() + body.size()) {
    return false;
  }
  // Every value kept must be writable again in the two-digit exponent form:
  // a larger one is refused like any non-number, a smaller one reads as 0.
  if (v != 0 && FormatScoreField(v).size() != 17) {
    if (std::fabs(v) >= 1) return false;
    v = 0;
  }
  if (v == 0) v = 0;  // no negative zero
  *value = v;
  return true;
}

// ---- Reading the file ----

namespace {

// A read position in the file's bytes. A line ends at CR LF, at a lone LF or
// at a lone CR, so files edited on any system read the same.
struct ScoreReader {
  std::string_view bytes;
  std::size_t pos = 0;

  bool AtEnd() const { return pos >= bytes.size(); }
  std::size_t LineEndLength() const {
    if (AtEnd()) return 0;
    if (bytes[pos] == '\n') return 1;
    if (bytes[pos] == '\r') {
      return pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
    }
    return 0;
  }
  void SkipRestOfLine() {
    while (!AtEnd() && LineEndLength() == 0) ++pos;
    pos += LineEndLength();
  }
  // A name: the line's first 15 characters; the rest of the line is skipped.
  std::string_view ReadName() {
    std::size_t start = pos;
    while (!AtEnd() && LineEndLength() == 0 && pos - start < 15) ++pos;
    std::string_view name = bytes.substr(start, pos - start);
    SkipRestOfLine();
    return name;
  }
  // A number token: blanks, tabs and line ends before it are skipped; it
  // runs to the next blank, tab or line end. Empty at the end of the file.
  std::string_view ReadToken() {
    while (!AtEnd() &&
           (bytes[pos] == ' ' || bytes[pos] == '\t' || LineEndLength() > 0)) {
      ++pos;
    }
    std::size_t start = pos;
    while (!AtEnd() && bytes[pos] != ' ' && bytes[pos] != '\t' &&
           LineEndLength() == 0) {
      ++pos;
    }
    return bytes.substr(start, pos - start);
  }
};

}  // namespace

TopScoreTable ParseTopScoreFile(std::string_view bytes) {
  TopScoreTable table;  // empty names and zeros until read
  ScoreReader in{bytes};
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    table.Name[k] = in.ReadName();

    // A missing number (the file ended) reads as 0; a token that is not a
    // number stops the reading, leaving it and everything after it empty.
    std::string_view token = in.ReadToken();
    double score = 0;
    if (!token.empty() && !ParseScoreToken(token, &score)) break;
    table.Score[k] = score;
    in.SkipRestOfLine();

    token = in.ReadToken();
    int level = 0;
    if (!token.empty() && !ParseWholeLowByte(token, &level)) break;
    table.Level[k] = static_cast<uint8_t>(level);
    in.SkipRestOfLine();
  }
  return table;
}

// ---- File access ----

bool ReadSmallFile(const char* path, std::size_t limit, std::string* bytes) {
  // Non-blocking, so that a pipe left under the file's name cannot hang the
  // game; only a regular file is read.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  bytes->clear();
  char chunk[4096];
  while (bytes->size() < limit) {
    std::size_t want = std::min(sizeof chunk, limit - bytes->size());
    ssize_t got = read(fd, chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    bytes->append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

static bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The directory part of a path ("./" for a bare name), with its slash.
static std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos
             ? std::string("./")
             : std::string(path.substr(0, slash + 1));
}

// True when `fd` is still the file that `path` names: a file locked through
// an old name may have been removed or replaced under that name meanwhile.
static bool StillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A save killed between creating its temporary file and the rename leaves
// that file behind. Its writer holds a lock on it from the moment it is made
// until it is renamed, so a temporary file whose lock can be taken has no
// live writer and is removed. The lock, unlike a process id in the name,
// says the same from every process namespace (a container, another host on
// a shared disk).
static void RemoveStaleTemporaries(std::string_view path) {
  const std::string dir = DirectoryOf(path);
  const std::string prefix =
      std::string(path.substr(path.rfind('/') + 1)) + ".tmp-";
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string file = dir + std::string(name);
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, file)) {
      unlink(file.c_str());
    }
    close(fd);
  }
  closedir(listing);
}

// Creates a fresh temporary file beside `path` (same directory, so the
// rename is atomic) and locks it for as long as it stays open. O_EXCL never
// reuses or follows what is already there. Returns -1 when none can be made.
static int CreateTemporary(const char* path, std::string* temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = std::string(path) + ".tmp-" + std::to_string(getpid()) + "-" +
            std::to_string(attempt);
    int fd = open(temp->c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    // A file system without locks leaves it unlocked, and then no cleanup
    // can take its lock either. Lost to a cleanup that caught it between
    // the creation and the lock: try the next name.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      continue;
    }
    if (!StillNamed(fd, *temp)) {
      close(fd);
      continue;
    }
    return fd;
  }
  return -1;
}

bool ReplaceFileSafely(const char* path, std::string_view bytes) {
  // A file that may not be written is not replaced either: the table of a
  // read-only file stays as it is, as it would if it were rewritten in place.
  struct stat old;
  bool hadOld = stat(path, &old) == 0;
  if (hadOld && access(path, W_OK) != 0) return false;

  std::string temp;
  int fd = CreateTemporary(path, &temp);
  if (fd < 0) return false;

  bool ok = true;
  if (hadOld && S_ISREG(old.st_mode)) {
    // The file's permissions are kept, but not set-user-id, set-group-id or
    // sticky: the new file belongs to whoever saved it, and a set-id bit
    // would hand that user's rights to anyone who may run it.
    ok = fchmod(fd, old.st_mode & 0777) == 0;
  }
  ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
  // Renamed while still open, so its lock holds until it has its real name.
  ok = ok && rename(temp.c_str(), path) == 0;
  if (!ok) unlink(temp.c_str());
  close(fd);  // after fsync, a late error here has nothing left to lose
  if (!ok) return false;
  RemoveStaleTemporaries(path);
  // Make the rename itself durable; the table is already safe either way.
  int dir = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

// ---- Entering a score ----

bool EnterTopScore(TopScoreTable* table, std::string_view name, double score,
                   uint8_t level) {
  int i = 1;
  while (i <= kHighScoreEntries && !(table->Score[i] < score)) ++i;
  if (i > kHighScoreEntries) return false;
  if (i > 1 && table->Score[i - 1] == score) return false;  // already listed
  for (int k = kHighScoreEntries; k > i; --k) {
    table->Name[k] = table->Name[k - 1];
    table->Score[k] = table->Score[k - 1];
    table->Level[k] = table->Level[k - 1];
  }
  table->Name[i] = name;  // cut to 15 characters on store
  table->Score[i] = score;
  table->Level[i] = level;
  return true;
}

// ---- Games saving at once ----
// Two games in one directory each hold the table they read when their
// player's game ended. Without coordination the later rename drops the
// other's entry; so a save takes a lock, reads the file again and enters its
// own entry into what it finds.

static bool SameEntry(const TopScoreTable& a, int i, const TopScoreTable& b,
                      int j) {
  return a.Name[i].view() == b.Name[j].view() && a.Score[i] == b.Score[j] &&
         a.Level[i] == b.Level[j];
}

static bool SameTable(const TopScoreTable& a, const TopScoreTable& b) {
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    if (!SameEntry(a, k, b, k)) return false;
  }
  return true;
}

// What to write when the file now holds `current`, this game read `loaded`
// and made `table` from it. A game only ever changes a loaded table by
// entering one score, so that entry is entered into `current`; a table that
// is not `loaded` with one entry added is written as it is.
int AddedEntry(const TopScoreTable& loaded, const TopScoreTable& table) {
  int i = 1;
  while (i <= kHighScoreEntries && SameEntry(table, i, loaded, i)) ++i;
  if (i > kHighScoreEntries) return 0;
  for (int k = i; k < kHighScoreEntries; ++k) {
    if (!SameEntry(table, k + 1, loaded, k)) return -1;
  }
  return i;
}

static TopScoreTable MergeIntoCurrent(const TopScoreTable& current,
                                      const TopScoreTable& loaded,
                                      const TopScoreTable& table) {
  const int i = AddedEntry(loaded, table);
  if (i == 0) return current;  // nothing of ours to add
  if (i < 0) return table;
  TopScoreTable merged = current;
  EnterTopScore(&merged, table.Name[i].view(), table.Score[i], table.Level[i]);
  return merged;
}

// Takes the lock of the table: an exclusive lock on the companion file,
// which is removed again when the lock is given up, so that between saves
// the table is the directory's only file. A lock taken on a companion file
// that its last holder removed meanwhile is no lock: then it starts over
// with the file now under the name. Returns the locked file, or -1 when no
// lock was had within the wait (or none can be had here at all).
static int LockTable(const std::string& lockPath) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kTopScoreLockWaitMs);
  int fd = -1;
  for (;;) {
    if (fd < 0) {
      // Non-blocking and no link followed: whatever else may be planted
      // under the name, only a regular file serves as the lock. Opened for
      // reading only, which is all a lock needs, so that another user's
      // lock file in a shared directory locks this game out too.
      fd = open(lockPath.c_str(),
                O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      struct stat info;
      if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        return -1;
      }
      if (fd < 0) return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed(fd, lockPath)) return fd;
      close(fd);
      fd = -1;
      continue;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) {
      close(fd);
      return -1;
    }
    usleep(1000);
  }
}

static void UnlockTable(const std::string& lockPath, int fd) {
  unlink(lockPath.c_str());  // while still held, so no one else's is removed
  close(fd);
}

// ---- The watcher ----

static TopScoreWatcher* watcher = nullptr;
static uint64_t readings = 0, saves = 0;

void SetTopScoreWatcher(TopScoreWatcher* w) {
  watcher = w;
  readings = saves = 0;
}

TopScoreFound ReadTopScoreFile(const char* path) {
  TopScoreFound found;
  struct stat info;
  found.present = stat(path, &info) == 0;
  found.readable =
      found.present && ReadSmallFile(path, kTopScoreReadLimit, &found.bytes);
  if (!found.readable) found.bytes.clear();
  if (watcher) watcher->Found(++readings, &found);
  return found;
}

bool SaveTopScoreFile(const char* path, const TopScoreTable& table,
                      const TopScoreTable* loaded) {
  const std::string lockPath = std::string(path) + ".lock";
  const int lock = LockTable(lockPath);
  // Without the lock (another save hung, or no locks on this disk) the save
  // still merges with what it reads now; only the coordination is missing.
  TopScoreTable toWrite = table;
  if (loaded != nullptr) {
    const TopScoreFound current = ReadTopScoreFile(path);
    if (current.readable) {
      const TopScoreTable now = ParseTopScoreFile(current.bytes);
      if (!SameTable(now, *loaded)) {
        toWrite = MergeIntoCurrent(now, *loaded, table);
      }
    }
  }
  const std::string bytes = FormatTopScoreFile(toWrite);
  const uint64_t n = ++saves;
  int error = watcher ? watcher->BeforeSave(n) : 0;
  if (error == 0) {
    errno = 0;
    if (!ReplaceFileSafely(path, bytes)) error = errno ? errno : EIO;
  }
  if (lock >= 0) UnlockTable(lockPath, lock);
  if (watcher) {
    watcher->Saved(n, error, bytes, table,
                   loaded ? AddedEntry(*loaded, table) : -1);
  }
  return error == 0;
}
