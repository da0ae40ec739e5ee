// The machine every backend runs: video memory, palette registers and DAC,
// the BIOS keyboard buffer with the keystrokes on their way to it, the
// speaker state, the random generator, and virtual time, which only the
// program's own waits move on. Backends pace that time (backend.h).
//
// Index: Machine state | Display | Virtual time | Keyboard | Speaker |
// Time | Random | State writer

#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "platform/backend.h"
#include "platform/os/places.h"

// ---- Machine state ----
namespace {

PcBackend* backend = nullptr;

std::array<uint8_t, kScreenWidth * kScreenHeight> video{};
// Per row, the round of looks in which it was last written and the columns
// written in that round, and the round of the write before; a watcher's
// mark is the round that began after its last look.
struct RowNote {
  uint64_t round = 0, before = 0;
  int16_t first = 0, last = kScreenWidth - 1;
};
std::array<RowNote, kScreenHeight> rowWritten{};
uint64_t lookRound = 1;
std::array<uint8_t, 16> palette{};
std::array<uint8_t, 768> dac{};

constexpr uint8_t kDefaultPalette[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                         56, 57, 58, 59, 60, 61, 62, 63};

// The keyboard buffer is a ring of 16 slots holding at most 15 keystrokes,
// as the BIOS one does.
std::array<PcKeystroke, kKeyBufferSize + 1> keyRing{};
int keyHead = 0, keyTail = 0;
bool scanPending = false;  // an extended key's scan code waits to be read
uint8_t pendingScan = 0;
bool lastPollEmpty = false;  // the previous call was an empty KeyPressed

// Keystrokes on their way to the buffer, in order of arrival.
struct Arrival {
  uint64_t at;  // virtual microseconds
  PcKeystroke key;
  bool waitForRoom;
};
std::deque<Arrival> arriving;
std::function<void(uint64_t, PcKeystroke)> keyObserver;

uint64_t now = 0;  // virtual microseconds since the backend was installed
constexpr uint64_t kNoon = 12ull * 3600 * 1'000'000;
uint64_t clockStart = kNoon;  // time of day at now = 0

int tone = 0;
uint32_t randSeed = 0;

std::function<void(std::ostream&)> stateWriter;

PcBackend& Backend() {
  if (!backend) throw std::logic_error("no platform backend selected");
  return *backend;
}

// The end of a run comes only where time would pass: a noted signal, or the
// stop time of a replay. A run ended there can be played back exactly.
uint64_t stopAt = UINT64_MAX;
bool stopLeaves = false;  // the run stopped there was left by its player

void (*leavingSave)() = nullptr;
bool leftByPlayer = false;

}  // namespace

void PcDefaultDac(uint8_t rgb[768]) {
  std::memset(rgb, 0, 768);
  for (int v = 0; v < 64; ++v) {
    // rgbRGB: bits 0-2 the primary blue, green, red; bits 3-5 their
    // secondary (one-third) halves.
    int blue = 42 * (v & 1) + 21 * ((v >> 3) & 1);
    int green = 42 * ((v >> 1) & 1) + 21 * ((v >> 4) & 1);
    int red = 42 * ((v >> 2) & 1) + 21 * ((v >> 5) & 1);
    rgb[v * 3 + 0] = static_cast<uint8_t>(red);
    rgb[v * 3 + 1] = static_cast<uint8_t>(green);
    rgb[v * 3 + 2] = static_cast<uint8_t>(blue);
  }
}

void PcInstallBackend(PcBackend* newBackend) {
  if (backend && tone != 0) backend->ToneChanged(now, 0);
  backend = newBackend;
  video.fill(0);
  PcNoteVideoRows(0, kScreenHeight - 1);
  std::memcpy(palette.data(), kDefaultPalette, 16);
  PcDefaultDac(dac.data());
  keyHead = keyTail = 0;
  arriving.clear();
  now = 0;
  stopAt = UINT64_MAX;
  stopLeaves = false;
  leftByPlayer = false;
  clockStart = kNoon;
  scanPending = false;
  lastPollEmpty = false;
  tone = 0;
  randSeed = 0;
}

// ---- Display ----
bool PcOpenDisplay() { return Backend().OpenDisplay(); }
void PcCloseDisplay() { Backend().CloseDisplay(); }
const uint8_t* PcVideoMemory() { return video.data(); }

uint8_t* PcVideoWrite::Memory() { return video.data(); }

void PcVideoWrite::Fill(int y, int x1, int x2, uint8_t colour) {
  if (static_cast<unsigned>(y) - top_ >= height_) return;
  const int from = std::max(x1, static_cast<int>(left_));
  const int to = std::min(x2, static_cast<int>(left_ + width_) - 1);
  if (from <= to)
    std::memset(&video_[y * kScreenWidth + from], colour, to - from + 1);
}

void PcVideoWrite::Put(int x, int y, const uint8_t* colours, int n, Op op) {
  if (static_cast<unsigned>(y) - top_ >= height_) return;
  const int from = std::max(x, static_cast<int>(left_));
  const int to = std::min(x + n - 1, static_cast<int>(left_ + width_) - 1);
  if (from > to) return;
  uint8_t* dst = &video_[y * kScreenWidth + from];
  const uint8_t* src = colours + (from - x);
  const int count = to - from + 1;
  switch (op) {
    case Op::kXor:
      for (int i = 0; i < count; ++i) dst[i] ^= src[i];
      break;
    case Op::kOr:
      for (int i = 0; i < count; ++i) dst[i] |= src[i];
      break;
    case Op::kAnd:
      for (int i = 0; i < count; ++i) dst[i] &= src[i];
      break;
    case Op::kNot:
      for (int i = 0; i < count; ++i) dst[i] = ~src[i] & 15;
      break;
    case Op::kCopy:
      std::memcpy(dst, src, count);
      break;
  }
}

void PcNoteVideoRows(int first, int last, int firstColumn, int lastColumn) {
  first = std::max(first, 0);
  last = std::min(last, kScreenHeight - 1);
  const auto x0 = static_cast<int16_t>(std::max(firstColumn, 0));
  const auto x1 = static_cast<int16_t>(std::min(lastColumn, kScreenWidth - 1));
  if (x0 > x1) return;
  for (int y = first; y <= last; ++y) {
    RowNote& r = rowWritten[y];
    if (r.round == lookRound) {
      r.first = std::min(r.first, x0);
      r.last = std::max(r.last, x1);
    } else {
      r = {lookRound, r.round, x0, x1};
    }
  }
}

void PcTakeVideoRows(uint64_t* seen, PcRowColumns written[kScreenHeight]) {
  for (int y = 0; y < kScreenHeight; ++y) {
    const RowNote& r = rowWritten[y];
    if (r.round < *seen) {
      written[y] = {kScreenWidth, -1};
    } else if (r.before >= *seen) {  // written in more than one round
      written[y] = {0, kScreenWidth - 1};
    } else {
      written[y] = {r.first, r.last};
    }
  }
  *seen = ++lookRound;
}

void PcSetPaletteRegister(int index, uint8_t egaValue) {
  if (index < 0 || index > 15) return;
  palette[index] = egaValue & 63;
}
uint8_t PcPaletteRegister(int index) {
  return (index < 0 || index > 15) ? 0 : palette[index];
}
const uint8_t* PcDefaultPaletteRegisters() { return kDefaultPalette; }
const uint8_t* PcPaletteRegisters() { return palette.data(); }

void PcSetDac(const uint8_t rgb[768]) {
  for (int i = 0; i < 768; ++i) dac[i] = rgb[i] & 63;
}
void PcGetDac(uint8_t rgb[768]) { std::memcpy(rgb, dac.data(), 768); }
const uint8_t* PcDacTable() { return dac.data(); }

void PcRenderShown(uint8_t* rgbOut) {
  // 16 colours: resolve them once, then expand the picture.
  uint8_t lut[16][3];
  for (int c = 0; c < 16; ++c) {
    const uint8_t* entry = &dac[palette[c] * 3];
    for (int k = 0; k < 3; ++k) lut[c][k] = PcScale6To8(entry[k]);
  }
  for (size_t i = 0; i < video.size(); ++i) {
    const uint8_t* rgb = lut[video[i] & 15];
    rgbOut[i * 3 + 0] = rgb[0];
    rgbOut[i * 3 + 1] = rgb[1];
    rgbOut[i * 3 + 2] = rgb[2];
  }
}

// ---- Virtual time ----
namespace {

// Keystrokes whose moment has come enter the buffer.
void DeliverArrivals() {
  while (!arriving.empty() && arriving.front().at <= now) {
    const Arrival& a = arriving.front();
    if (PcKeyBufferPut(a.key)) {
      // The moment it entered is the one a replay must reproduce: the
      // first look at the buffer at or after it finds it.
      if (keyObserver) keyObserver(now, a.key);
    } else if (a.waitForRoom) {
      return;  // held until the program makes room
    }
    arriving.pop_front();
  }
}

uint64_t waits = 0, waitLimit = UINT64_MAX;
bool waitLimitReached = false;

// Lets `micros` of virtual time pass: every wait of the program ends here.
// `work` is false for the millisecond an empty poll costs: what came before
// it was a look at the keyboard, not a step of the game.
void Advance(uint64_t micros, bool work = true) {
  PcBackend& b = Backend();
  if (work && ++waits > waitLimit) {
    waitLimitReached = true;
    throw ProgramExit{0};
  }
  uint64_t target = now + micros;
  while (now < target) {
    PcCheckSignal();  // a noted SIGTERM, SIGINT or SIGHUP ends the run here
    if (now >= stopAt) throw ProgramExit{0, stopLeaves};
    uint64_t goal = std::min(target, std::max(stopAt, now + 1));
    now = std::clamp(b.Reach(now, goal), now + 1, goal);
    b.Poll(now);
    DeliverArrivals();
  }
}

}  // namespace

uint64_t PcNow() { return now; }
void PcSetClockStart(uint64_t microsSinceMidnight) {
  clockStart = microsSinceMidnight % kMicrosPerDay;
}
uint64_t PcClockStart() { return clockStart; }
void PcSetStopTime(uint64_t at, bool left) {
  stopAt = at;
  stopLeaves = left;
}
uint64_t PcWaitCount() { return waits; }
void PcSetWaitLimit(uint64_t limit) {
  waitLimit = limit;
  waitLimitReached = false;
}
bool PcWaitLimitReached() { return waitLimitReached; }

uint64_t PcRealTimeOfDayMicros() { return PcLocalTimeOfDayMicros(); }

namespace {
void (*abruptEndHook)() = nullptr;
}
void PcSetAbruptEndHook(void (*hook)()) { abruptEndHook = hook; }
void PcRunAbruptEndHook() {
  // The display is gone, but the save needs none: the player's best score
  // is kept as any other way out keeps it, then the recording ends.
  PcSaveBestScoreOnLeaving();
  if (abruptEndHook) abruptEndHook();
}

// ---- Leaving ----
void PcSetLeavingSave(void (*save)()) { leavingSave = save; }
void PcSaveBestScoreOnLeaving() {
  leftByPlayer = true;
  if (leavingSave) leavingSave();
}
bool PcLeftByPlayer() { return leftByPlayer; }

void PcWaitRetrace() {
  lastPollEmpty = false;
  // The next 70 Hz frame boundary strictly after now.
  Advance(PcFrameStart(PcFrameOf(now) + 1) - now);
}

// ---- Keyboard ----
bool PcKeyBufferPut(PcKeystroke key) {
  int next = (keyTail + 1) % static_cast<int>(keyRing.size());
  if (next == keyHead) return false;  // full: the keystroke is lost
  keyRing[keyTail] = key;
  keyTail = next;
  return true;
}

int PcKeyBufferCount() {
  int size = static_cast<int>(keyRing.size());
  return (keyTail - keyHead + size) % size;
}

void PcQueueKey(uint64_t at, PcKeystroke key, bool waitForRoom) {
  // A live key is never in the buffer at a moment the program has already
  // looked at it and found nothing: it comes a microsecond later at the
  // earliest. Typed-ahead keys count from now.
  uint64_t earliest = waitForRoom ? now : now + 1;
  arriving.push_back({std::max(at, earliest), key, waitForRoom});
  // Kept in order of arrival; a late stamp never overtakes an earlier key.
  for (size_t i = arriving.size() - 1; i > 0; --i) {
    if (arriving[i - 1].at <= arriving[i].at) break;
    arriving[i].at = arriving[i - 1].at;
  }
  DeliverArrivals();
}
void PcSetKeyObserver(std::function<void(uint64_t, PcKeystroke)> observer) {
  keyObserver = std::move(observer);
}

bool PcKeyPressed() {
  PcBackend& b = Backend();
  b.Poll(now);
  DeliverArrivals();
  if (scanPending || keyHead != keyTail) {
    lastPollEmpty = false;
    return true;
  }
  // A poll loop with nothing else in it must not spin: every empty poll
  // after the first costs a millisecond of virtual time.
  if (lastPollEmpty) {
    Advance(1000, false);
    if (keyHead != keyTail) {
      lastPollEmpty = false;
      return true;
    }
  }
  lastPollEmpty = true;
  return false;
}

uint8_t PcReadKey() {
  lastPollEmpty = false;
  if (scanPending) {
    scanPending = false;
    return pendingScan;
  }
  PcBackend& b = Backend();
  b.Poll(now);
  DeliverArrivals();
  while (keyHead == keyTail) {
    PcCheckSignal();
    if (!arriving.empty()) {
      // A keystroke is on its way: the program waits for its moment.
      if (arriving.front().at > now) {
        Advance(arriving.front().at - now);
      } else {
        DeliverArrivals();
      }
      continue;
    }
    if (stopAt != UINT64_MAX) {
      // Nothing is on its way to a run that stops: it waits out its time.
      now = std::max(now, stopAt);
      throw ProgramExit{0, stopLeaves};
    }
    now = std::max(now, b.WaitForInput(now));
    b.Poll(now);
    DeliverArrivals();
  }
  PcKeystroke key = keyRing[keyHead];
  keyHead = (keyHead + 1) % static_cast<int>(keyRing.size());
  if (key.ascii == 0) {
    scanPending = true;
    pendingScan = key.scan;
  }
  return key.ascii;
}

// ---- Speaker ----
void PcSound(int hz) {
  if (hz <= 0) hz = 0;
  if (hz == tone) return;
  tone = hz;
  Backend().ToneChanged(now, hz);
}
void PcLineInput(bool reading) {
  if (backend) backend->LineInput(reading);
}

void PcSharedFileLocked(const char* path, bool locked) {
  if (backend) backend->SharedFileLocked(path, locked);
}

void PcNoSound() { PcSound(0); }
int PcCurrentTone() { return tone; }

// ---- Time ----
void PcDelay(int ms) {
  lastPollEmpty = false;
  if (ms > 0) Advance(static_cast<uint64_t>(ms) * 1000);
}
uint64_t PcMicros() { return now; }
PcTimeOfDay PcGetTime() {
  uint64_t hundredths = (clockStart + now) % kMicrosPerDay / 10'000;
  return {static_cast<int>(hundredths / 360'000),
          static_cast<int>(hundredths / 6'000 % 60),
          static_cast<int>(hundredths / 100 % 60),
          static_cast<int>(hundredths % 100)};
}

// ---- Random ----
// A 32-bit linear congruential generator; a draw scales the seed's full 32
// bits to 0..n-1, so low-bit weakness does not show in small ranges.
int PcRandom(int n) {
  randSeed = randSeed * 134775813u + 1u;
  if (n <= 0) return 0;
  return static_cast<int>(
      (static_cast<uint64_t>(randSeed) * static_cast<uint64_t>(n)) >> 32);
}

void PcRandomize() {
  PcTimeOfDay t = PcGetTime();
  randSeed = (static_cast<uint32_t>(t.hours) << 24) |
             (static_cast<uint32_t>(t.minutes) << 16) |
             (static_cast<uint32_t>(t.seconds) << 8) |
             static_cast<uint32_t>(t.hundredths);
}

// ---- State writer ----
void PcSetStateWriter(std::function<void(std::ostream&)> writer) {
  stateWriter = std::move(writer);
}

bool PcWriteState(std::ostream& out) {
  if (!stateWriter) return false;
  stateWriter(out);
  return true;
}
