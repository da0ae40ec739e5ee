// The high-score file as bytes: writing the 21-line form, reading it back
// leniently, and replacing the file so that a crash never loses the table.
//
// Index: Writing - Reading numbers - Reading the file - File access -
// Entering a score - Games saving at once.
#include "frontend/scorefile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/os/files.h"
#include "platform/platform.h"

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

bool ReplaceFileSafely(const char* path, std::string_view bytes) {
  // A file that may not be written is not replaced either: the table of a
  // read-only file stays as it is, as it would if it were rewritten in place.
  // The temporary is locked while written, so that one left by a killed
  // save is told from one being written and cleared.
  PcReplacePolicy policy;
  policy.keepMode = true;
  policy.keepReadOnly = true;
  policy.lockTemporary = true;
  policy.shareable = true;
  PcReplaceResult result;
  if (PcReplaceFile(path, bytes, policy, &result)) return true;
  errno = result.error;
  return false;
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

// ---- The watcher ----

static TopScoreWatcher* watcher = nullptr;
static uint64_t readings = 0, saves = 0;

void SetTopScoreWatcher(TopScoreWatcher* w) {
  watcher = w;
  readings = saves = 0;
}

TopScoreFound ReadTopScoreFile(const char* path) {
  TopScoreFound found;
  found.present = PcKindOf(path) != PcFileKind::Missing;
  found.readable =
      found.present && PcReadSmallFile(path, kTopScoreReadLimit, &found.bytes);
  if (!found.readable) found.bytes.clear();
  if (watcher) watcher->Found(++readings, &found);
  return found;
}

bool SaveTopScoreFile(const char* path, const TopScoreTable& table,
                      const TopScoreTable* loaded) {
  const std::string lockPath = std::string(path) + ".lock";
  // The lock is an exclusive lock on the companion file, removed again when
  // it is given up, so that between saves the table is the directory's only
  // file.
  PcOpenFile lock;
  PcTakeLock(lockPath, kTopScoreLockWaitMs, &lock);
  PcSharedFileLocked(path, true);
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
  PcSharedFileLocked(path, false);
  PcReleaseLock(lockPath, &lock);
  if (watcher) {
    watcher->Saved(n, error, bytes, table,
                   loaded ? AddedEntry(*loaded, table) : -1);
  }
  return error == 0;
}
