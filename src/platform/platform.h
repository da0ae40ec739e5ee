// The PC the game expects: video memory, palette registers and DAC, BIOS
// keyboard buffer, PC speaker, waits, clocks, time of day and random numbers.
//
// Two backends stand behind these functions: the SDL window (real time) and
// the headless runner (virtual time, scripted keys). Nothing above this layer
// knows which one runs. Every function here carries the `Pc` prefix.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>

// ---- Screen geometry ----
constexpr int kScreenWidth = 640;   // pixels
constexpr int kScreenHeight = 350;  // pixels
constexpr int kRetraceHz = 70;      // vertical retraces per second

// ---- Ending the program ----
// The program ends by unwinding: whoever wants it to end throws ProgramExit,
// and main turns it into the exit status. Tests catch it the same way.
struct ProgramExit {
  int status;
  // The player left from outside the game: the window closed, the display
  // lost, SIGTERM, SIGINT or SIGHUP, the headless `close`. Whoever catches
  // it saves the run's best score first (PcSaveBestScoreOnLeaving).
  bool left = false;
};

// ---- Leaving ----
// What leaving saves: the game registers it at start-up (the run's best
// score entered and saved as its own way out does, when a game was played
// and that score is not saved yet).
void PcSetLeavingSave(void (*save)());
// Saves the run's best score now, as leaving would: the one call for every
// way out the game does not see (a closed window or page, a signal, a lost
// display). Needs no display. Does nothing before the game registered its
// save; a second call saves again only what was earned since.
void PcSaveBestScoreOnLeaving();
// True once PcSaveBestScoreOnLeaving ran in this run (a replay's end notes
// it, so that its playback leaves the same way).
bool PcLeftByPlayer();

// SIGTERM, SIGINT and SIGHUP end the program with status 0, like closing the
// window: the handler only notes the signal, and the next platform call (or
// a backend's blocking wait, within milliseconds) throws ProgramExit{0, true}
// (the player left). A
// second signal before that ends the program at once. Installed by main.
void PcInstallSignalHandlers();
void PcCheckSignal();  // throws ProgramExit{0, true} once a signal was noted
bool PcSignalNoted();  // such a signal came (a verification it cut short)

// ---- Display ----
// Opens the display (the window, or the headless frame buffer). Returns false
// when no display can be had; the game then takes its "Graphics error" path.
bool PcOpenDisplay();
// Closes the display again (back to "text mode"). Safe to call twice.
void PcCloseDisplay();

// Video memory: kScreenWidth x kScreenHeight colour numbers 0..15, row by
// row. Every pixel probe reads here; every drawing writes here through a
// PcVideoWrite (below), never through this pointer.
const uint8_t* PcVideoMemory();
// Notes rows first..last and, within them, columns firstColumn..lastColumn
// (all cut to the screen) as written, so that showing the picture looks
// only there. A PcVideoWrite notes its rectangle this way.
void PcNoteVideoRows(int first, int last, int firstColumn = 0,
                     int lastColumn = kScreenWidth - 1);

// The one way to write video memory. Made over the rectangle a drawing may
// write (rows and columns inclusive, each pair in any order, cut to the
// screen), it notes that rectangle at once, and its writes land only
// inside it: a pixel outside is left alone, as one off the screen is. So
// whoever shows the picture can never miss a change, in any build.
class PcVideoWrite {
 public:
  PcVideoWrite(int64_t top, int64_t bottom, int64_t left = 0,
               int64_t right = kScreenWidth - 1)
      : video_(Memory()) {
    const int64_t y0 = std::max<int64_t>(std::min(top, bottom), 0);
    const int64_t y1 =
        std::min<int64_t>(std::max(top, bottom), kScreenHeight - 1);
    const int64_t x0 = std::max<int64_t>(std::min(left, right), 0);
    const int64_t x1 =
        std::min<int64_t>(std::max(left, right), kScreenWidth - 1);
    if (y0 > y1 || x0 > x1) return;  // nothing of it on the screen
    top_ = static_cast<unsigned>(y0);
    left_ = static_cast<unsigned>(x0);
    height_ = static_cast<unsigned>(y1 - y0 + 1);
    width_ = static_cast<unsigned>(x1 - x0 + 1);
    PcNoteVideoRows(static_cast<int>(y0), static_cast<int>(y1),
                    static_cast<int>(x0), static_cast<int>(x1));
  }
  PcVideoWrite(const PcVideoWrite&) = delete;
  PcVideoWrite& operator=(const PcVideoWrite&) = delete;

  bool Inside(int x, int y) const {
    return static_cast<unsigned>(x) - left_ < width_ &&
           static_cast<unsigned>(y) - top_ < height_;
  }
  void Set(int x, int y, uint8_t colour) {
    if (Inside(x, y)) video_[y * kScreenWidth + x] = colour;
  }
  void Xor(int x, int y, uint8_t colour) {
    if (Inside(x, y)) video_[y * kScreenWidth + x] ^= colour;
  }
  // Columns x1..x2 (x1 <= x2) of row y in one colour.
  void Fill(int y, int x1, int x2, uint8_t colour);
  // How Put combines a colour number with the one already there.
  enum class Op : uint8_t { kCopy, kXor, kOr, kAnd, kNot /* ~new & 15 */ };
  // n colour numbers into row y from column x on.
  void Put(int x, int y, const uint8_t* colours, int n, Op op = Op::kCopy);

 private:
  // Made inline, a writer is the drawing's own: its rectangle stays in
  // registers while it writes.
  static uint8_t* Memory();
  uint8_t* video_;
  unsigned left_ = 0, top_ = 0;
  unsigned width_ = 0, height_ = 0;  // 0: nothing of it on the screen
};
// The columns of one row noted since a watcher's last look: first..last,
// none when first > last.
struct PcRowColumns {
  int16_t first, last;
  bool Written() const { return first <= last; }
};
// What was noted since this watcher last asked, row by row. `seen` is the
// watcher's own mark, 0 before its first look (every row counts as written
// whole then). A watcher that others looked between keeps exact rows and
// is told the whole of a row written on both sides of those looks.
void PcTakeVideoRows(uint64_t* seen, PcRowColumns written[kScreenHeight]);

// Palette registers: 16 entries, each a 6-bit EGA value (rgbRGB) that picks
// a DAC entry. Default 0..5, 20, 7, 56..63.
void PcSetPaletteRegister(int index, uint8_t egaValue);
uint8_t PcPaletteRegister(int index);
// The 16 default register values.
const uint8_t* PcDefaultPaletteRegisters();

// DAC: 256 entries of red, green, blue, 6 bits each (768 bytes). Entry v < 64
// holds EGA colour v by default: each channel = 42 * primary + 21 * secondary.
void PcSetDac(const uint8_t rgb[768]);
void PcGetDac(uint8_t rgb[768]);

// The picture as shown: colour -> palette register -> DAC -> 8-bit RGB.
// Writes kScreenWidth * kScreenHeight * 3 bytes.
void PcRenderShown(uint8_t* rgbOut);

// Blocks until the next vertical retrace (70 Hz); the shown picture is
// updated there.
void PcWaitRetrace();

// ---- Keyboard (BIOS buffer of 15 keystrokes) ----
bool PcKeyPressed();
// Blocks until a keystroke is there. An extended key reads as 0, then its
// scan code on the next call.
uint8_t PcReadKey();
// The game reads a line of text (a name, a number) while this is on: a
// backend without a keyboard of its own may bring one up meanwhile.
void PcLineInput(bool reading);

// ---- Files other programs share ----
// The game holds the lock of a file that other games may write too (the
// high-score table, `path`), between reading it afresh and writing it: a
// backend whose storage is a copy (the page's, one per tab) brings the
// copy up to date when it is taken and lets others at it when it is given
// up.
void PcSharedFileLocked(const char* path, bool locked);

// ---- Speaker ----
void PcSound(int hz);  // tone until silenced; hz <= 0 silences
void PcNoSound();

// ---- Time ----
void PcDelay(int ms);  // plain busy wait of ms milliseconds
uint64_t PcMicros();   // monotonic microseconds since start
struct PcTimeOfDay {
  int hours, minutes, seconds, hundredths;
};
PcTimeOfDay PcGetTime();

// ---- Random numbers ----
int PcRandom(int n);  // uniform 0..n-1 (0 when n <= 0)
void PcRandomize();   // reseed from the time of day: same time, same draws

// ---- Hooks for the headless `state` command ----
// The game registers the writer of its state record at start-up.
void PcSetStateWriter(std::function<void(std::ostream&)> writer);
