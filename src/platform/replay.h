// Replays: everything a run learns from outside the machine - the time of
// day it started at, each keystroke with the virtual moment it entered the
// keyboard buffer, and what the game found in the high-score table's file -
// with checks of the machine's state along the way. The file format, its
// reader, its writer and the machine digest; no SDL.
//
// ---- The file, version 2 ----
// All numbers are little-endian; "varint" is an unsigned LEB128 of at most
// 10 bytes in its shortest form. The file is:
//   signature  8 bytes   89 'T' 'R' 'X' 0D 0A 1A 0A
//   format     varint    2 (a reader also reads 1, below; refuses others)
//   records    one after another, each a type byte and its body, ended
//              by a check: one byte (keys) or four (seals), both taken
//              from the CRC-32 of every byte of the file before the check
//              (one byte: its low 8 bits), so a changed byte shows at the
//              latest at the next seal.
// Records:
//   'H' header (first, once; sealed): program version (byte n, n bytes of
//       printable ASCII), clock start (varint: microseconds since midnight
//       at virtual time 0), game options (varint count; none exist, so 0:
//       the sign-in answers are keystrokes like any other), the high-score
//       table as found (byte flags: 1 present, 2 writable, 4 its directory
//       writable; if present varint n and n bytes).
//   'r' the previous keystroke again (a key held down): varint delta; check.
//   'k' a keystroke with a character (scan 0): varint delta, ascii; check.
//   'x' an extended keystroke (ascii 0): varint delta, scan; check.
//   'K' any other keystroke: varint delta, ascii, scan; check.
//       delta: virtual time since the previous keystroke (since 0 for the
//       first): 2 n + 1 for n whole milliseconds, else 2 n for n
//       microseconds (in play keys enter at the ends of millisecond waits).
//       Every replay has exactly one form in bytes: a keystroke is refused
//       in a longer form than it needs ('K' for what fits 'k' or 'x', any of
//       them for a repeat, microseconds for whole milliseconds).
//   'C' a check, taken as the keystroke before it entered (sealed; right
//       after its keystroke): digest (8 bytes, PcMachineDigest).
//   'T' a reading of the table's file that found something else than a
//       playback would find in its copy (another game saved meanwhile, the
//       file went away; sealed): the game's reading number (varint, from
//       1, increasing from one 'T' to the next), byte flags (1 present, 2
//       read), if read varint n and n bytes.
//   'S' a save of the table that failed (sealed): the save's number
//       (varint, from 1, increasing), errno (varint, not 0). A playback
//       fails that save the same way, whoever runs it.
//   'E' the end (last; sealed): virtual time the run ended at (varint),
//       exit status (byte), digest (8 bytes), a byte of flags (1: a save
//       of the run wrote the table's file; 2: the player left from outside
//       the game - a closed window, a signal, the display lost - and the
//       best score was saved on the way out, as its playback does again at
//       its end), with flag 1 the table as this run's last save wrote it
//       (varint n, n bytes). It may be followed by zero bytes only (what a
//       machine that went down can leave).
//
// Version 1 is version 2 without 'T' and 'S', its end's table being the
// file as found at the end when that differed from the header's, and
// without flag 2. Such replays still verify: the playback copies the
// header's table and imitates "not writable" with file modes, as the
// program recording them did (which root's saves pass by).
//
// Written as play goes: each record is written (write(2)) the moment it is
// known, so a run that ends any way at all - a closed window, a lost
// display, a kill - leaves a file that is whole up to its last record; only
// a normal end adds 'E'. A reader accepts such a file as cut short; it
// refuses one whose checks fail, with a record it does not know, or with
// fields out of range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/os/files.h"

inline constexpr int kReplayFormatVersion = 2;
inline constexpr int kReplayOldestFormat = 1;
// Files larger than this are refused unread: an hour of play is some tens
// of kilobytes.
inline constexpr std::size_t kReplayReadLimit = 16u << 20;
// The table's bytes are kept up to this many (what the game reads at most).
inline constexpr std::size_t kReplayTableLimit = 1u << 20;
// Virtual time beyond 30 days is refused: verifying a replay plays all of
// it, and a month of the title screen alone takes minutes headless.
inline constexpr uint64_t kReplayTimeLimitUs = 30ull * 86'400'000'000ull;

// Table flags in the header.
inline constexpr uint8_t kReplayTablePresent = 1;
inline constexpr uint8_t kReplayTableWritable = 2;
inline constexpr uint8_t kReplayTableDirWritable = 4;

struct ReplayHeader {
  std::string programVersion;  // 1..64 printable ASCII characters
  uint64_t clockStart = 0;     // microseconds since midnight at virtual 0
  uint8_t tableFlags = 0;      // kReplayTable...
  std::string table;           // the table file's bytes, when present
};

struct ReplayKey {
  uint64_t at;  // virtual microseconds when it entered the buffer
  PcKeystroke key;
};

struct ReplayCheck {
  std::size_t keys;  // taken as this many keystrokes had entered (>= 1)
  uint64_t digest;
};

// What a reading of the table's file found, when a playback's copy would
// not show it.
struct ReplayReading {
  uint64_t n;    // the game's reading number, from 1
  bool present;  // the name existed
  bool read;     // and could be read
  std::string bytes;
  std::size_t keys;  // written after this many keystrokes
};

// A save of the table that failed.
struct ReplaySaveFailure {
  uint64_t n;        // the save's number, from 1
  int error;         // errno, not 0
  std::size_t keys;  // written after this many keystrokes
};

struct ReplayEnd {
  uint64_t at = 0;  // virtual microseconds when the run ended
  uint8_t status = 0;
  uint64_t digest = 0;
  bool tableSaved = false;  // a save of the run wrote the table's file
  std::string table;        // what its last save wrote (format 1: the file
                            // at the end, when it changed)
  bool left = false;        // its player left (the best score saved so)
};

struct Replay {
  int format = kReplayFormatVersion;
  ReplayHeader header;
  std::vector<ReplayKey> keys;
  std::vector<ReplayCheck> checks;
  std::vector<ReplayReading> readings;
  std::vector<ReplaySaveFailure> saveFailures;
  bool ended = false;  // the end record is there; else the file is cut short
  ReplayEnd end;
  std::string cutShort;    // when !ended: where and how the file stops
  std::size_t length = 0;  // bytes of whole records read
};

// ---- Reading ----
// Reads a whole file's bytes. False, with `error` saying why in a short
// sentence (the byte offset where it matters), when the bytes are not a
// replay this program can read; a file cut short is not an error.
bool ParseReplay(std::string_view bytes, Replay* replay, std::string* error);

// ---- Writing ----
// Turns records into bytes, keeping the running check and the previous
// keystroke's moment. Moments must not go backwards.
class ReplayEncoder {
 public:
  std::string Begin(const ReplayHeader& header);  // signature and header
  std::string Key(uint64_t at, PcKeystroke key);
  std::string Check(uint64_t digest);
  std::string Reading(const ReplayReading& reading);
  std::string SaveFailure(const ReplaySaveFailure& failure);
  std::string End(const ReplayEnd& end);

 private:
  void Seal(std::string* record);
  void CheckByte(std::string* record);
  uint32_t crc_ = 0;
  uint64_t lastAt_ = 0;
  bool hasLast_ = false;
  PcKeystroke last_{0, 0};
};

// A whole replay in bytes, as an encoder given its records in order writes
// it (its end only when `replay.ended`).
std::string EncodeReplay(const Replay& replay);

// A replay file being written. Created as a fresh file beside `path` and
// renamed over it once the first bytes are on disk, so `path` is always a
// whole replay and never a link followed; then appended to in place. Only a
// regular file or a missing name is replaced: the null device takes the
// replay and drops it (`discarded` is set), any other device, a FIFO, a
// socket or a directory is refused.
class ReplayFile {
 public:
  ReplayFile() = default;
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;
  bool Create(const std::string& path, std::string_view first,
              std::string* error, bool* discarded = nullptr);
  // Appends; after a failed write (a full disk, say) the file keeps what
  // it has, stays a valid replay cut short, and nothing more is written.
  void Append(std::string_view bytes);
  // Flushes to the disk and closes.
  void Close();
  bool Failed() const { return failed_; }
  int Error() const { return error_; }  // errno of the failed write
  // Whether `path` still names this file (another run may have put its own
  // there meanwhile).
  bool Holds(const std::string& path) const;

 private:
  PcOpenFile file_;
  bool failed_ = false;
  bool discarded_ = false;
  int error_ = 0;
};

// ---- Checks ----
// CRC-32 (the common reflected polynomial 0xEDB88320), continuing `crc`.
uint32_t ReplayCrc32(uint32_t crc, std::string_view bytes);
// A 64-bit FNV-1a digest of the machine as the game left it: video memory,
// palette registers, DAC and the state record's dump (PcWriteState). When
// `state` is given it receives the dump.
uint64_t PcMachineDigest(std::string* state = nullptr);
