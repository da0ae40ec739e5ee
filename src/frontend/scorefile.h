// The high-score file "traxel.scr" as bytes: the 21-line text form, its
// lenient reader for hand-edited files, and the crash-safe replacement.
//
// These functions touch no game state, so they can be tested and fuzzed on
// their own; topscores.cpp moves tables between them and the state record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/state.h"
#include "core/text.h"

// The file's fixed name, always in the current directory.
inline constexpr const char* kTopScoreFileName = "traxel.scr";

// Bytes read from the file at most; everything after counts as end of file.
// A table written by the game is about 300 bytes.
inline constexpr std::size_t kTopScoreReadLimit = 1 << 20;

// One table, entries 1..7 (entry 0 unused), as the file holds it.
struct TopScoreTable {
  OneBased<BoundedText<15>, kHighScoreEntries> Name{};
  OneBased<double, kHighScoreEntries> Score{};
  OneBased<uint8_t, kHighScoreEntries> Level{};
};

// Seven entries of "NoName", 0, 0.
TopScoreTable DefaultTopScoreTable();

// A score in the file's 17-character exponent form: a blank or '-', one
// digit, '.', ten digits, 'E', sign, two exponent digits, rounded to 11
// significant digits (" 1.2340000000E+03").
std::string FormatScoreField(double value);

// The whole file: 21 lines, each ended by CR LF.
std::string FormatTopScoreFile(const TopScoreTable& table);

// Reads a file's bytes by the rules for hand-edited files. Reading stops at
// the first score or level that is not a number; that field and all after it
// stay empty names and zeros, as do the fields of a file that ends early.
TopScoreTable ParseTopScoreFile(std::string_view bytes);

// Reads a whole number token (optional sign and decimal digits, or '$' and
// hexadecimal digits) and keeps its low 8 bits. False when it is not one.
bool ParseWholeLowByte(std::string_view token, int* lowByte);

// Reads a real token (optional sign, digits with an optional point, optional
// exponent). False when it is not a number or cannot be written back in the
// two-digit exponent form.
bool ParseScoreToken(std::string_view token, double* value);

// Enters a score by the table's own rules: at the first entry whose score is
// strictly lower, unless the entry above that one has the same score (it is
// listed already); the entries below move down and entry 7 drops out. False
// when nothing is entered.
bool EnterTopScore(TopScoreTable* table, std::string_view name, double score,
                   uint8_t level);

// Saves `table` to the file `path`. `loaded` is the table as this game last
// read it from the file, or null for a table made afresh (a reset), which is
// written as it is. Other games may save into the same file meanwhile: under
// a lock on the companion file "<path>.lock", the file is read again and,
// when another game changed it, the one entry `table` adds to `loaded` is
// entered into the file's table by the entry rules instead, just as if the
// games had played one after another. When the lock cannot be had within
// kTopScoreLockWaitMs the save goes ahead without it rather than hang.
bool SaveTopScoreFile(const char* path, const TopScoreTable& table,
                      const TopScoreTable* loaded);

// How long a save waits for another game's save to finish.
inline constexpr int kTopScoreLockWaitMs = 2000;

// Replaces the file `path` (a plain name in the current directory) with
// `bytes`: written to a new temporary file beside it, flushed to the disk,
// then renamed over it. On any failure the old file is left whole, the
// temporary file is removed, and false is returned with errno saying why.
// The new file keeps the
// old one's permission bits, but never its set-user-id, set-group-id or
// sticky bits. A file this user may not write, and anything but a regular
// file under the name (a directory, a device, a FIFO), is left as it is.
bool ReplaceFileSafely(const char* path, std::string_view bytes);

// ---- What the game found in the file, for replays ----
// A replay must make the game read what the recorded run read and fail the
// saves it failed, whoever plays it back and whatever other games saved
// meanwhile. So the game's every reading of the table's file and every save
// pass a watcher, when one is set.

// What one reading of the file found.
struct TopScoreFound {
  bool present = false;   // the name exists
  bool readable = false;  // and is a regular file that could be read
  std::string bytes;      // what was read (empty unless readable)
  bool operator==(const TopScoreFound&) const = default;
};

// The one entry a save adds to the table it loaded: its place, or 0 when
// the save adds none (-1: the table is not the loaded one with one entry
// added, a reset say).
int AddedEntry(const TopScoreTable& loaded, const TopScoreTable& table);

class TopScoreWatcher {
 public:
  virtual ~TopScoreWatcher() = default;
  // Reading number `n` (from 1) found `found`; a playback may put what the
  // recorded run found there instead.
  virtual void Found(uint64_t n, TopScoreFound* found) = 0;
  // Save number `n` (from 1) is about to be written: 0 goes ahead, an errno
  // fails it without writing (a playback of a save that failed).
  virtual int BeforeSave(uint64_t n) = 0;
  // Save number `n` ended: `error` 0 when `bytes` were written, else why
  // not. `entry` is the entry it added (0 none, -1 a whole new table) in
  // `table`.
  virtual void Saved(uint64_t n, int error, std::string_view bytes,
                     const TopScoreTable& table, int entry) = 0;
};
// Null for none. Counting starts afresh with each watcher.
void SetTopScoreWatcher(TopScoreWatcher* watcher);

// The game's reading of the table's file (in the current directory),
// through the watcher.
TopScoreFound ReadTopScoreFile(const char* path);
