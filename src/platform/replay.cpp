// The replay file (replay.h): CRC-32 and the machine digest, the encoder,
// the reader that refuses what it cannot trust, and the crash-safe writer.
//
// Index: Checks | Encoding | Reading | The file being written

#include "platform/replay.h"

#include <array>
#include <sstream>

// ---- Checks ----
namespace {

// Entry n is what eight single-bit CRC steps make of byte n, lowest bit first. Worked out while
// compiling, it lets ReplayCrc32 take a whole byte per lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Takes the hash so far and returns it carried on, so hashing several blocks in turn gives the
// same value as hashing them laid end to end.
uint64_t Fnv1a(uint64_t h, const uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * kFnvPrime;
  return h;
}

}  // namespace

// The inversion on the way in undoes the one on the way out, so a finished CRC can be passed back
// to go on: the CRC of A, continued over B, is that of A and B together. Start from 0.
uint32_t ReplayCrc32(uint32_t crc, std::string_view bytes) {
  crc = ~crc;
  for (char ch : bytes)
    crc = kCrcTable[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Video, palette, DAC and the state's text go into one hash in this order. The digests in recorded
// checks depend on it: another order, or any change to the text PcWriteState writes, gives a
// different digest for the same machine.
uint64_t PcMachineDigest(std::string* state) {
  uint64_t h = kFnvOffset;
  h = Fnv1a(h, PcVideoMemory(), kScreenWidth * kScreenHeight);
  h = Fnv1a(h, PcPaletteRegisters(), 16);
  h = Fnv1a(h, PcDacTable(), 768);
  std::ostringstream dump;
  PcWriteState(dump);
  std::string text = dump.str();
  h = Fnv1a(h, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // Moved out only after hashing, so the caller gets the very text that was digested.
  if (state) *state = std::move(text);
  return h;
}

// ---- Encoding ----
namespace {

// An array of characters without a closing zero, so sizeof is exactly the eight bytes written and
// compared.
constexpr char kSignature[8] = {'\x89', 'T',  'R',    'X',
                                '\r',   '\n', '\x1a', '\n'};

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. Zero
// still takes one byte. This is the shortest form, the one Cursor::Varint insists on.
void PutVarint(std::string* out, uint64_t v) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

void PutU64(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// A keystroke's delta: whole milliseconds take the shorter form.
uint64_t DeltaCode(uint64_t micros) {
  // The lowest bit tells the reader which unit follows: 5000 microseconds give 5 * 2 + 1 = 11,
  // while 5001 give 10002.
  return micros % 1000 == 0 ? micros / 1000 * 2 + 1 : micros * 2;
}

void PutTable(std::string* out, std::string_view table) {
  PutVarint(out, table.size());
  out->append(table);
}

}  // namespace

// Appends the running CRC, low byte first, then counts those four bytes too. The reader's Cursor
// counts each check it takes, so leaving them out here would make the two disagree from the next
// record on.
void ReplayEncoder::Seal(std::string* record) {
  crc_ = ReplayCrc32(crc_, *record);
  for (int i = 0; i < 4; ++i)
    record->push_back(static_cast<char>(crc_ >> (8 * i)));
  crc_ =
      ReplayCrc32(crc_, std::string_view(*record).substr(record->size() - 4));
}

// The one-byte check for keystrokes. Only the low 8 bits are stored, but the full 32-bit CRC runs
// on, so damage that happens to match this byte can still show in a later check.
void ReplayEncoder::CheckByte(std::string* record) {
  crc_ = ReplayCrc32(crc_, *record);
  record->push_back(static_cast<char>(crc_ & 0xFF));
  crc_ =
      ReplayCrc32(crc_, std::string_view(*record).substr(record->size() - 1));
}

// Must come before any other record: it restarts the CRC, the clock and the memory of the last
// key. The signature and format number have no check of their own; they start the CRC that seals
// the header.
std::string ReplayEncoder::Begin(const ReplayHeader& header) {
  std::string prefix(kSignature, sizeof kSignature);
  PutVarint(&prefix, kReplayFormatVersion);
  crc_ = ReplayCrc32(0, prefix);
  lastAt_ = 0;
  hasLast_ = false;
  std::string r = "H";
  // The length has one byte, and ReadHeader accepts only 1 to 64 printable characters, so a
  // version outside that gives a file that cannot be read back.
  r.push_back(static_cast<char>(header.programVersion.size()));
  r += header.programVersion;
  PutVarint(&r, header.clockStart);
  PutVarint(&r, 0);  // game options: none exist
  r.push_back(static_cast<char>(header.tableFlags));
  if (header.tableFlags & kReplayTablePresent) PutTable(&r, header.table);
  Seal(&r);
  return prefix + r;
}

// `at` must not lie before the previous keystroke's: the difference is unsigned and would wrap to
// a huge delta. The first one counts from 0.
std::string ReplayEncoder::Key(uint64_t at, PcKeystroke key) {
  bool again = hasLast_ && key.ascii == last_.ascii && key.scan == last_.scan;
  hasLast_ = true;
  last_ = key;
  // The type tells which key bytes follow: none for a repeat of the last key, one when only the
  // ASCII or only the scan code is set, both otherwise. Ascii 0x61 with scan 0 is 'k' and one
  // byte; the same key again is a bare 'r'.
  char type = again                             ? 'r'
              : key.ascii != 0 && key.scan == 0 ? 'k'
              : key.ascii == 0 && key.scan != 0 ? 'x'
                                                : 'K';
  std::string r(1, type);
  PutVarint(&r, DeltaCode(at - lastAt_));
  lastAt_ = at;
  if (r[0] == 'k' || r[0] == 'K') r.push_back(static_cast<char>(key.ascii));
  if (r[0] == 'x' || r[0] == 'K') r.push_back(static_cast<char>(key.scan));
  CheckByte(&r);
  return r;
}

std::string ReplayEncoder::Check(uint64_t digest) {
  std::string r = "C";
  PutU64(&r, digest);
  Seal(&r);
  return r;
}

// Bit 0 says present, bit 1 says read and that the bytes follow. The reader refuses bit 1 without
// bit 0, so a reading with `read` set needs `present` as well.
std::string ReplayEncoder::Reading(const ReplayReading& reading) {
  std::string r = "T";
  PutVarint(&r, reading.n);
  r.push_back(
      static_cast<char>((reading.present ? 1 : 0) | (reading.read ? 2 : 0)));
  if (reading.read) PutTable(&r, reading.bytes);
  Seal(&r);
  return r;
}

// The reader takes error codes from 1 to 4095 only; a negative one would turn into a huge unsigned
// value here and be refused there.
std::string ReplayEncoder::SaveFailure(const ReplaySaveFailure& failure) {
  std::string r = "S";
  PutVarint(&r, failure.n);
  PutVarint(&r, static_cast<uint64_t>(failure.error));
  Seal(&r);
  return r;
}

// `at` is the full time, not a delta, and the reader refuses one earlier than the last keystroke.
// Bit 0 of the flags says that a table follows, bit 1 carries `left`.
std::string ReplayEncoder::End(const ReplayEnd& end) {
  std::string r = "E";
  PutVarint(&r, end.at);
  r.push_back(static_cast<char>(end.status));
  PutU64(&r, end.digest);
  r.push_back(static_cast<char>((end.tableSaved ? 1 : 0) | (end.left ? 2 : 0)));
  if (end.tableSaved) PutTable(&r, end.table);
  Seal(&r);
  return r;
}

std::string EncodeReplay(const Replay& replay) {
  ReplayEncoder enc;
  // Begin writes the current format number whatever replay.format says, so a replay read from an
  // older format comes out in the current one.
  std::string bytes = enc.Begin(replay.header);
  std::size_t check = 0, reading = 0, failure = 0;
  // The table's records written after `keys` keystrokes, in their order.
  auto tableRecords = [&](std::size_t keys) {
    for (;;) {
      bool r = reading < replay.readings.size() &&
               replay.readings[reading].keys <= keys;
      bool f = failure < replay.saveFailures.size() &&
               replay.saveFailures[failure].keys <= keys;
      // Both lists are merged by keystroke count; on a tie the reading goes first. Each list must
      // already be in ascending order, since only its next entry is looked at.
      if (r && (!f || replay.readings[reading].keys <=
                          replay.saveFailures[failure].keys)) {
        bytes += enc.Reading(replay.readings[reading++]);
      } else if (f) {
        bytes += enc.SaveFailure(replay.saveFailures[failure++]);
      } else {
        return;
      }
    }
  };
  // Records made before the first keystroke.
  tableRecords(0);
  for (std::size_t i = 0; i < replay.keys.size(); ++i) {
    bytes += enc.Key(replay.keys[i].at, replay.keys[i].key);
    // Checks come before the table's records because the reader accepts a check only directly
    // after its keystroke. The list must be in order and start at 1 or more: an entry whose count
    // does not come up holds back all those behind it.
    while (check < replay.checks.size() && replay.checks[check].keys == i + 1)
      bytes += enc.Check(replay.checks[check++].digest);
    tableRecords(i + 1);
  }
  // Whatever still waits, with a count beyond the last keystroke, goes out ahead of the end
  // record.
  tableRecords(SIZE_MAX);
  if (replay.ended) bytes += enc.End(replay.end);
  return bytes;
}

// ---- Reading ----
namespace {

// Reads fields from the bytes, keeping the running CRC of everything read.
// A field that runs past the end sets `eof`; one out of range sets `bad`.
struct Cursor {
  std::string_view bytes;
  std::size_t pos = 0;
  uint32_t crc = 0;
  bool eof = false;

  // Hands out a view into `bytes`, not a copy. `pos` never passes the size, so the subtraction
  // cannot wrap, and a huge n cannot overflow as pos + n could. A failed take moves neither `pos`
  // nor the CRC, and `eof` then makes every later take fail.
  bool Take(std::size_t n, std::string_view* out) {
    if (eof || bytes.size() - pos < n) {
      eof = true;
      return false;
    }
    *out = bytes.substr(pos, n);
    crc = ReplayCrc32(crc, *out);
    pos += n;
    return true;
  }
  bool Byte(uint8_t* v) {
    std::string_view b;
    if (!Take(1, &b)) return false;
    *v = static_cast<uint8_t>(b[0]);
    return true;
  }
  // False at the end of the bytes (eof) or for a varint that is too long,
  // not in its shortest form, or above `max` (eof stays false then).
  bool Varint(uint64_t max, uint64_t* v) {
    uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
      uint8_t b;
      if (!Byte(&b)) return false;
      // Nine bytes carry 63 bits, so a tenth has room for bit 63 alone: above 1 it would overflow
      // or ask for an eleventh byte.
      if (i == 9 && b > 1) return false;
      value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) {
        // A last byte of zero adds nothing: 80 00 would be a second way to write 0.
        if (i > 0 && b == 0) return false;  // not the shortest form
        if (value > max) return false;
        *v = value;
        return true;
      }
    }
    return false;
  }
  bool U64(uint64_t* v) {
    std::string_view b;
    if (!Take(8, &b)) return false;
    *v = 0;
    for (int i = 0; i < 8; ++i)
      *v |= static_cast<uint64_t>(static_cast<uint8_t>(b[i])) << (8 * i);
    return true;
  }
  // The check that ends a record: true when it matches.
  bool Check(std::size_t width) {
    // Kept before the take, which counts the stored check into the CRC just as the encoder does
    // after writing it.
    uint32_t expected = crc;
    std::string_view b;
    if (!Take(width, &b)) return false;
    uint32_t stored = 0;
    for (std::size_t i = 0; i < width; ++i)
      stored |= static_cast<uint32_t>(static_cast<uint8_t>(b[i])) << (8 * i);
    uint32_t mask = width == 4 ? 0xFFFFFFFFu : 0xFFu;
    return stored == (expected & mask);
  }
  // The length is held to the limit before any bytes are taken, and the result is a copy that
  // outlives the input.
  bool Table(std::string* out) {
    uint64_t n;
    if (!Varint(kReplayTableLimit, &n)) return false;
    std::string_view b;
    if (!Take(n, &b)) return false;
    out->assign(b);
    return true;
  }
};

std::string At(std::size_t pos) { return "at byte " + std::to_string(pos); }

bool Printable(std::string_view text) {
  // Bytes from 0x80 up are refused whether char is signed (they are negative) or not (they exceed
  // 0x7E).
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Where the file's closing run of zero bytes begins (its size when it has
// none). A machine that went down while the file grew can leave zeros where
// its last bytes should be; a record reaching into them is cut short, not
// damaged.
std::size_t ZeroTail(std::string_view bytes) {
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == 0) --end;
  return end;
}

// Returning false with `error` still empty makes ParseReplay report a header cut short, so the
// caller must clear `error` beforehand.
bool ReadHeader(Cursor* c, ReplayHeader* h, std::string* error) {
  uint8_t type = 0, length = 0, flags = 0;
  uint64_t options = 0;
  std::string_view version;
  if (!c->Byte(&type)) return false;
  if (type != 'H') {
    *error = "damaged: no header " + At(c->pos - 1);
    return false;
  }
  if (!c->Byte(&length) || !c->Take(length, &version)) return false;
  if (length == 0 || length > 64 || !Printable(version)) {
    *error = "damaged: the program version is not a version";
    return false;
  }
  h->programVersion.assign(version);
  if (!c->Varint(kMicrosPerDay - 1, &h->clockStart)) {
    if (!c->eof) *error = "damaged: the start time is not a time of day";
    return false;
  }
  if (!c->Varint(~0ull, &options)) return false;
  if (options != 0) {
    *error = "recorded with game options this program does not have";
    return false;
  }
  if (!c->Byte(&flags)) return false;
  if (flags > 7) {
    *error = "damaged: the table flags are unknown";
    return false;
  }
  h->tableFlags = flags;
  if ((flags & kReplayTablePresent) && !c->Table(&h->table)) {
    if (!c->eof) *error = "damaged: the table is too large";
    return false;
  }
  // Covers the signature and the format number as well, since they were read through the same
  // cursor.
  if (!c->Check(4)) {
    if (!c->eof) *error = "damaged: the header's check fails";
    return false;
  }
  return true;
}

}  // namespace

// There are three outcomes: true with `ended` set for a complete replay, true with `cutShort`
// saying where it stops, and false with `error` for one that is refused. A replay cut short keeps
// every record read whole, and `length` is where the last of them ends. After false, `replay` may
// be partly filled.
bool ParseReplay(std::string_view bytes, Replay* replay, std::string* error) {
  *replay = Replay{};
  error->clear();
  Cursor c{bytes};
  std::string_view signature;
  if (!c.Take(sizeof kSignature, &signature) ||
      signature != std::string_view(kSignature, sizeof kSignature)) {
    *error = "not a TRAXEL replay";
    return false;
  }
  uint64_t format = 0;
  if (!c.Varint(~0ull, &format)) {
    *error = c.eof ? "cut short inside its header: nothing to play"
                   : "damaged: no format number";
    return false;
  }
  if (format < kReplayOldestFormat || format > kReplayFormatVersion) {
    *error = "made in replay format " + std::to_string(format) +
             "; this program reads formats " +
             std::to_string(kReplayOldestFormat) + " to " +
             std::to_string(kReplayFormatVersion);
    return false;
  }
  replay->format = static_cast<int>(format);
  if (!ReadHeader(&c, &replay->header, error)) {
    if (error->empty()) *error = "cut short inside its header: nothing to play";
    return false;
  }

  const std::size_t zeros = ZeroTail(bytes);
  uint64_t at = 0;
  bool checkAllowed = false;  // a check follows a keystroke, once
  for (;;) {
    std::size_t start = c.pos;
    replay->length = start;
    // Past `zeros` as well as at it, because a whole record may itself end in zero bytes, which
    // ZeroTail counts into the closing run.
    if (start >= zeros) {
      replay->cutShort = "it ends after " +
                         std::to_string(replay->keys.size()) +
                         " keystrokes without its end record";
      return true;
    }
    uint8_t type = 0;
    // Cannot fail: `start` lies before `zeros`, so there is at least one byte.
    c.Byte(&type);
    bool ok = true;
    // A repeat with no keystroke before it has nothing to repeat and falls through to the unknown
    // records.
    if (type == 'k' || type == 'x' || type == 'K' ||
        (type == 'r' && !replay->keys.empty())) {
      uint64_t code = 0;
      // A repeat starts from the last key and reads no key bytes; for the others, a half that is
      // not stored stays 0.
      PcKeystroke key =
          type == 'r' ? replay->keys.back().key : PcKeystroke{0, 0};
      ok = c.Varint(2 * kReplayTimeLimitUs + 1, &code) &&
           (type == 'x' || type == 'r' || c.Byte(&key.ascii)) &&
           (type == 'k' || type == 'r' || c.Byte(&key.scan)) && c.Check(1);
      // Undoes DeltaCode: 11 gives 5000 microseconds, 10002 gives 5001.
      uint64_t delta = code & 1 ? code / 2 * 1000 : code / 2;
      // Each keystroke has one form: the shortest.
      bool again = !replay->keys.empty() &&
                   key.ascii == replay->keys.back().key.ascii &&
                   key.scan == replay->keys.back().key.scan;
      // Accepts only what ReplayEncoder::Key would write. A code of 10000, for instance, is
      // refused because 5000 microseconds must be written as 11, and a key equal to the last one
      // must be an 'r'.
      bool shortest = (type == 'r') == again &&
                      (code & 1 || code / 2 % 1000 != 0) &&
                      (type == 'k'   ? key.ascii != 0
                       : type == 'x' ? key.scan != 0
                       : type == 'K' ? (key.ascii == 0) == (key.scan == 0)
                                     : true);
      // The code's own limit is not enough, as an odd code counts milliseconds. `at` never exceeds
      // the limit, so subtracting it cannot wrap. This and the refusals like it wait for `ok`, so
      // that a torn record is judged further down as cut short.
      if (ok && delta > kReplayTimeLimitUs - at) {
        *error = "refused: a keystroke after 30 days of play " + At(start);
        return false;
      }
      if (ok && !shortest) {
        *error = "damaged: a keystroke not in its shortest form " + At(start);
        return false;
      }
      if (ok) {
        at += delta;
        replay->keys.push_back({at, key});
        checkAllowed = true;
      }
    } else if (type == 'C' && checkAllowed) {
      uint64_t digest = 0;
      ok = c.U64(&digest) && c.Check(4);
      if (ok) {
        // Tied to the number of keystrokes so far, the count EncodeReplay puts it back by.
        replay->checks.push_back({replay->keys.size(), digest});
        checkAllowed = false;
      }
    } else if (type == 'T' && replay->format >= 2) {
      ReplayReading t{0, false, false, "", replay->keys.size()};
      uint64_t last = replay->readings.empty() ? 0 : replay->readings.back().n;
      uint8_t flags = 4;
      // Flags of 2 would mean a table read but not present.
      ok = c.Varint(~0ull, &t.n) && c.Byte(&flags) && flags <= 3 &&
           flags != 2 && (!(flags & 2) || c.Table(&t.bytes)) && c.Check(4);
      t.present = flags & 1;
      t.read = flags & 2;
      // Numbers must rise strictly, though gaps are allowed; the first is compared with 0, so it
      // must be at least 1.
      if (ok && t.n <= last) {
        *error = "damaged: the table's readings go backwards " + At(start);
        return false;
      }
      if (ok) {
        replay->readings.push_back(std::move(t));
        // A check may no longer follow once a table record has come after the keystroke.
        checkAllowed = false;
      }
    } else if (type == 'S' && replay->format >= 2) {
      ReplaySaveFailure f{0, 0, replay->keys.size()};
      uint64_t last =
          replay->saveFailures.empty() ? 0 : replay->saveFailures.back().n;
      uint64_t code = 0;
      // Zero is refused, so a recorded failure always carries an error code.
      ok = c.Varint(~0ull, &f.n) && c.Varint(4095, &code) && code != 0 &&
           c.Check(4);
      f.error = static_cast<int>(code);
      if (ok && f.n <= last) {
        *error = "damaged: the table's saves go backwards " + At(start);
        return false;
      }
      if (ok) {
        replay->saveFailures.push_back(f);
        checkAllowed = false;
      }
    } else if (type == 'E') {
      // Filled in place, so its fields count only when `ended` is set; a record that breaks off
      // can leave some of them behind.
      ReplayEnd& e = replay->end;
      uint8_t flags = 4;
      ok = c.Varint(kReplayTimeLimitUs, &e.at) && e.at >= at &&
           c.Byte(&e.status) && c.U64(&e.digest) && c.Byte(&flags) &&
           flags <= 3 && (!(flags & 1) || c.Table(&e.table)) && c.Check(4);
      e.tableSaved = (flags & 1) != 0;
      e.left = (flags & 2) != 0;
      // Zeros after it are what a machine that went down can leave.
      if (ok && c.pos < zeros) {
        *error = "damaged: bytes follow its end record " + At(c.pos);
        return false;
      }
      if (ok) {
        replay->length = c.pos;
        replay->ended = true;
        return true;
      }
    } else if (type == 'C') {
      *error = "damaged: a check with no keystroke before it " + At(start);
      return false;
    } else {
      *error = "damaged: unknown record " + At(start);
      return false;
    }
    // Tells a torn file from a damaged one. Say 100 bytes end in 20 zeros, so `zeros` is 80: a
    // record from byte 75 that fails with the cursor at 86 reached into them and is cut short,
    // while one that fails by byte 80 is damaged, unless the bytes ran out.
    if (!ok && (c.eof || c.pos > zeros)) {
      replay->cutShort = "it ends inside a record " + At(start) + ", after " +
                         std::to_string(replay->keys.size()) + " keystrokes";
      return true;
    }
    if (!ok) {
      *error = "damaged: the record " + At(start) + " does not check out";
      return false;
    }
  }
}

// ---- The file being written ----

bool ReplayFile::Create(const std::string& path, std::string_view first,
                        std::string* error, bool* discarded) {
  // Renamed over the name once the first bytes are on disk, so the name is
  // always a whole replay; a link there is replaced, never followed.
  PcReplacePolicy policy;
  policy.nullDiscards = true;
  PcReplaceResult result;
  // On success `file_` is what Append goes on writing to, after the first bytes.
  if (!PcReplaceFile(path, first, policy, &result, &file_)) {
    *error = result.reason;
    return false;
  }
  discarded_ = result.discarded;
  if (discarded) *discarded = result.discarded;
  // A failure from an earlier file must not silence Append for this one.
  failed_ = false;
  return true;
}

// Once a write fails, nothing more is written, so no record lands behind a gap. The caller is not
// told here; the reason stays in `error_`.
void ReplayFile::Append(std::string_view bytes) {
  if (!file_.IsOpen() || failed_) return;
  if (!file_.WriteAll(bytes, &error_)) failed_ = true;
}

bool ReplayFile::Holds(const std::string& path) const {
  // The null device takes the replay under any name that leads to it.
  return discarded_ || file_.IsNamed(path);
}

void ReplayFile::Close() {
  if (!file_.IsOpen()) return;
  // Has to come before Close, while there is still an open file to sync.
  file_.Sync();
  file_.Close();
}
