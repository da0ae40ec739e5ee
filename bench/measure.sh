#!/usr/bin/env bash
# Release figures for the real program under Xvfb (a 1920 x 1080 screen), in
# one run: CPU at the title and in play, resting and running, at the default
# window size, at full screen and at 640 x 480, on an idle machine and with
# busy processes loading it; wake-ups a second (system calls that sleep,
# counted with strace, and the threads' own count of the times they slept
# and were woken); start-up to the first frame; peak memory; presents a
# second while the picture changes and while it does not; input latency;
# wait lateness; headless speed. Prints a Markdown table.
#
#   bench/measure.sh [BUILD_DIR]             (default: build-release)
#   bench/measure.sh --compare A.json B.json [LABEL_A LABEL_B]
#
# The second form puts the figures of two runs side by side (see
# MEASURE_JSON). Settings, from the environment:
#   SECONDS_PER_STATE  CPU window per state, seconds (default 20)
#   WAKE_SECONDS       strace window per state, seconds (default 5)
#   LATENCY_KEYS       key presses timed for the latency (default 50)
#   MEASURE_LOAD       busy processes for the loaded runs (default 12; 0
#                      leaves the loaded runs out)
#   MEASURE_SIZES      which windows (default "default fullscreen 640x480")
#   MEASURE_JSON=FILE  also writes the figures there, for --compare
#   MEASURE_KEEP=DIR   keeps the logs (spy.log, strace counts per run)
#   MEASURE_TIMEOUT    gives up after this many seconds (default 2400)
#   MEASURE_NOTE       a note for the line on the conditions of the run
#   MEASURE_STARTS=N   measures the start-up alone: N starts of each size,
#                      idle and loaded
#
# Needs Xvfb, xdotool, strace, python3 and a C++ compiler with the SDL2
# and X11 headers. The program is measured unmodified: a small preloaded library
# (compiled here from the source below) notes every texture upload, present
# (by a renderer, into the window surface or into memory shared with the X
# server) and key event as SDL sees them,
# and the peak resident memory at exit. The spy reads the picture back (to
# see the first frame that is not black, and the marker move) only while
# the start-up and the latency are measured: reading it costs the program
# some of a core itself, which the CPU and wake-up windows are not to count,
# so there it only notes each present and its time. Keys are typed with xdotool; the
# keys timed for the latency are sent through XTEST by a small Python
# helper that notes when the server has them.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--compare" ]; then
  [ $# -ge 3 ] || { echo "usage: measure.sh --compare A.json B.json [LABEL_A LABEL_B]" >&2; exit 2; }
  exec python3 - "$2" "$3" "${4:-before}" "${5:-after}" <<'EOF'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
la, lb = sys.argv[3:5]
print(f"| figure | {la} | {lb} | goal |")
print("|---|---|---|---|")
names = [r["figure"] for r in a["rows"]]
names += [r["figure"] for r in b["rows"] if r["figure"] not in names]
def find(run, name):
    return next((r for r in run["rows"] if r["figure"] == name), None)
for n in names:
    ra, rb = find(a, n), find(b, n)
    goal = (rb or ra)["goal"]
    cell = lambda r: "-" if r is None else r["measured"] + ("" if r["met"] in ("", "yes") else " ✗")
    print(f"| {n} | {cell(ra)} | {cell(rb)} | {goal} |")
for run, label in ((a, la), (b, lb)):
    print(f"\n{label}: {run['conditions']}")
EOF
fi

build=$(realpath "${1:-$here/build-release}")
traxel=$build/traxel
window_secs=${SECONDS_PER_STATE:-20}
wake_secs=${WAKE_SECONDS:-5}
latency_keys=${LATENCY_KEYS:-50}
load_procs=${MEASURE_LOAD:-12}
sizes=${MEASURE_SIZES:-default fullscreen 640x480}
for tool in Xvfb xdotool strace python3 c++ timeout; do
  command -v "$tool" > /dev/null || { echo "measure: $tool is missing" >&2; exit 2; }
done
[ -x "$traxel" ] || { echo "measure: $traxel is not built" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-measure.XXXXXX")
xvfb_pid='' pid='' watchdog='' load_pids=()
stop_load() {
  local p
  for p in "${load_pids[@]}"; do kill "$p" 2> /dev/null || true; done
  for p in "${load_pids[@]}"; do wait "$p" 2> /dev/null || true; done
  load_pids=()
}
cleanup() {
  set +e
  stop_load
  [ -n "$pid" ] && kill -TERM "$pid" 2> /dev/null && sleep 0.5 && kill -KILL "$pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  [ -n "$watchdog" ] && kill "$watchdog" 2> /dev/null
  if [ -n "${MEASURE_KEEP:-}" ]; then
    mkdir -p "$MEASURE_KEEP" && cp -r "$work/." "$MEASURE_KEEP/"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "measure: interrupted" >&2; exit 130' INT TERM HUP
# Gives up after MEASURE_TIMEOUT seconds: the trap above cleans up.
( trap 'kill "$s" 2> /dev/null; exit 0' TERM
  sleep "${MEASURE_TIMEOUT:-2400}" & s=$!
  wait "$s" && echo "measure: timed out" >&2 && kill -TERM $$ ) 2> /dev/null &
watchdog=$!

# ---- The spy: preloaded, it wraps the SDL calls that upload, present
# (through a renderer or the window surface) and deliver key events ----
cat > "$work/spy.cpp" <<'EOF'
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
uint64_t Mono() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000 + uint64_t(t.tv_nsec) / 1000;
}
uint64_t Real() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return uint64_t(t.tv_sec) * 1000000 + uint64_t(t.tv_nsec) / 1000;
}
template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
std::vector<std::string> lines;
void* lockedPixels = nullptr;
int lockedPitch = 0;
SDL_Texture* lockedTexture = nullptr;
bool uploaded = false, nonBlack = false;
uint64_t watchHash = 0;
int watch[4] = {0, 0, -1, -1};  // x1 y1 x2 y2 of the watched box

int shownW = 0, shownH = 0;  // the size of the window's picture area
// The script's switch (SPY_CONTROL, a file of one byte mapped here): '0'
// while it measures CPU or wake-ups, when presents are noted without
// reading the picture back.
const volatile char* control = nullptr;
bool Looking() { return !control || *control != '0'; }
void Note(const char* kind, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  char s[160];
  std::snprintf(s, sizeof s, "%s %llu %llu %llu %llu %d %d", kind,
                (unsigned long long)a, (unsigned long long)b,
                (unsigned long long)c, (unsigned long long)d, shownW, shownH);
  lines.emplace_back(s);
}
void NoteEvent(const SDL_Event* e) {
  if (e && e->type == SDL_KEYDOWN)
    Note("K", Mono(), SDL_GetTicks() - e->key.timestamp, e->key.keysym.sym,
         e->key.repeat);
}
__attribute__((constructor)) void Start() {
  if (const char* w = std::getenv("SPY_WATCH"))
    std::sscanf(w, "%d %d %d %d", &watch[0], &watch[1], &watch[2], &watch[3]);
  if (const char* c = std::getenv("SPY_CONTROL")) {
    int fd = open(c, O_RDONLY);
    void* m = fd >= 0 ? mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (fd >= 0) close(fd);
    if (m != MAP_FAILED) control = static_cast<const volatile char*>(m);
  }
  lines.reserve(1 << 16);
  Note("S", Mono(), Real(), 0, 0);
}
__attribute__((destructor)) void Stop() {
  long hwm = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) hwm = std::atol(line + 6);
    std::fclose(f);
  }
  Note("M", Mono(), hwm, 0, 0);
  const char* path = std::getenv("SPY_LOG");
  if (FILE* f = path ? std::fopen(path, "w") : nullptr) {
    for (auto& l : lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
  }
}
}  // namespace

extern "C" {
int SDL_LockTexture(SDL_Texture* t, const SDL_Rect* r, void** p, int* pitch) {
  static auto real = Next<int (*)(SDL_Texture*, const SDL_Rect*, void**, int*)>(
      "SDL_LockTexture");
  int rc = real(t, r, p, pitch);
  if (rc == 0) {
    lockedTexture = t;
    lockedPixels = *p;
    lockedPitch = *pitch;
  }
  return rc;
}
void SDL_UnlockTexture(SDL_Texture* t) {
  static auto real = Next<void (*)(SDL_Texture*)>("SDL_UnlockTexture");
  int w = 0, h = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  if (t == lockedTexture && w == 640 && h == 350 && lockedPixels && Looking()) {
    auto* base = static_cast<const uint8_t*>(lockedPixels);
    nonBlack = false;
    for (int y = 0; y < h && !nonBlack; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(base + y * lockedPitch);
      for (int x = 0; x < w; ++x)
        if ((row[x] & 0xFFFFFF) != 0) { nonBlack = true; break; }
    }
    uint64_t hash = 1469598103934665603ull;
    for (int y = watch[1]; y <= watch[3] && y < h; ++y) {
      auto* row = reinterpret_cast<const uint32_t*>(base + y * lockedPitch);
      for (int x = watch[0]; x <= watch[2] && x < w; ++x)
        hash = (hash ^ row[x]) * 1099511628211ull;
    }
    watchHash = hash;
  }
  if (t == lockedTexture && w == 640 && h == 350 && lockedPixels) uploaded = true;
  real(t);
}
// Uploads of a changed rectangle only: kept in a copy of the whole frame.
uint32_t mirror[640 * 350];
void Look(const uint32_t* frame) {
  uploaded = true;
  if (!Looking()) return;
  nonBlack = false;
  for (int i = 0; i < 640 * 350 && !nonBlack; ++i)
    nonBlack = (frame[i] & 0xFFFFFF) != 0;
  uint64_t hash = 1469598103934665603ull;
  for (int y = watch[1]; y <= watch[3] && y < 350; ++y)
    for (int x = watch[0]; x <= watch[2] && x < 640; ++x)
      hash = (hash ^ frame[y * 640 + x]) * 1099511628211ull;
  watchHash = hash;
}
int SDL_UpdateTexture(SDL_Texture* t, const SDL_Rect* r, const void* p,
                      int pitch) {
  static auto real = Next<int (*)(SDL_Texture*, const SDL_Rect*, const void*,
                                  int)>("SDL_UpdateTexture");
  int w = 0, h = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  if (w == 640 && h == 350) {
    SDL_Rect all{0, 0, 640, 350}, a = r ? *r : all;
    for (int y = 0; y < a.h; ++y)
      std::memcpy(&mirror[(a.y + y) * 640 + a.x],
                  static_cast<const uint8_t*>(p) + y * pitch, a.w * 4);
    Look(mirror);
  }
  return real(t, r, p, pitch);
}
// A picture the program scaled into a window of w x h itself: frame pixels
// are read back from its 4:3 area, and only as many as needed.
void LookAtScaled(const uint8_t* pixels, int w, int h, int pitch) {
  shownW = w;
  shownH = h;
  if (!Looking()) return;
  int bw = w < h * 4 / 3 ? w : h * 4 / 3, bh = bw * 3 / 4;
  int bx = (w - bw) / 2, by = (h - bh) / 2;
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(
        pixels + (by + (2 * y + 1) * bh / 700) * pitch)[bx + (2 * x + 1) * bw / 1280];
  };
  nonBlack = false;
  for (int i = 0; i < 640 * 350 && !nonBlack; ++i)
    nonBlack = (at(i % 640, i / 640) & 0xFFFFFF) != 0;
  uint64_t hash = 1469598103934665603ull;
  for (int y = watch[1]; y <= watch[3] && y < 350; ++y)
    for (int x = watch[0]; x <= watch[2] && x < 640; ++x)
      hash = (hash ^ at(x, y)) * 1099511628211ull;
  watchHash = hash;
}
// Drawn into the window surface by the program itself.
void LookAtSurface(SDL_Window* window) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || s->format->BytesPerPixel != 4) return;
  LookAtScaled(static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch);
}
// Drawn into memory shared with the X server and sent by the program's own
// XShmPutImage calls: a present is the flush that follows them.
XImage* sentImage = nullptr;
Bool XShmPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx,
                  int sy, int dx, int dy, unsigned int width,
                  unsigned int height, Bool sendEvent) {
  static auto real = Next<Bool (*)(Display*, Drawable, GC, XImage*, int, int,
                                   int, int, unsigned, unsigned, Bool)>(
      "XShmPutImage");
  sentImage = image;
  return real(d, w, gc, image, sx, sy, dx, dy, width, height, sendEvent);
}
int XFlush(Display* d) {
  static auto real = Next<int (*)(Display*)>("XFlush");
  int rc = real(d);
  if (XImage* s = sentImage; s && s->bits_per_pixel == 32) {
    LookAtScaled(reinterpret_cast<const uint8_t*>(s->data), s->width,
                 s->height, s->bytes_per_line);
    Note("P", Mono(), Real(), 1 + nonBlack, watchHash);
  }
  sentImage = nullptr;
  return rc;
}
int SDL_UpdateWindowSurface(SDL_Window* w) {
  static auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  int rc = real(w);
  LookAtSurface(w);
  Note("P", Mono(), Real(), 1 + nonBlack, watchHash);
  uploaded = false;
  return rc;
}
int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* r, int n) {
  static auto real = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>(
      "SDL_UpdateWindowSurfaceRects");
  int rc = real(w, r, n);
  LookAtSurface(w);
  Note("P", Mono(), Real(), 1 + nonBlack, watchHash);
  uploaded = false;
  return rc;
}
void SDL_RenderPresent(SDL_Renderer* r) {
  static auto real = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  real(r);
  SDL_GetRendererOutputSize(r, &shownW, &shownH);
  Note("P", Mono(), Real(), uploaded ? 1 + nonBlack : 0, watchHash);
  uploaded = false;
}
int SDL_PollEvent(SDL_Event* e) {
  static auto real = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
  int rc = real(e);
  if (rc) NoteEvent(e);
  return rc;
}
int SDL_PeepEvents(SDL_Event* e, int n, SDL_eventaction action, Uint32 lo,
                   Uint32 hi) {
  static auto real = Next<int (*)(SDL_Event*, int, SDL_eventaction, Uint32,
                                  Uint32)>("SDL_PeepEvents");
  int rc = real(e, n, action, lo, hi);
  if (action == SDL_GETEVENT)
    for (int i = 0; i < rc; ++i) NoteEvent(&e[i]);
  return rc;
}
int SDL_WaitEventTimeout(SDL_Event* e, int timeout) {
  static auto real = Next<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
  int rc = real(e, timeout);
  if (rc) NoteEvent(e);
  return rc;
}
}
EOF
# shellcheck disable=SC2046
c++ -std=c++17 -O2 -shared -fPIC $(sdl2-config --cflags) "$work/spy.cpp" \
  -o "$work/spy.so" -ldl

# ---- The key sender for the latency: XTEST, synced, so the time noted
# before a key and the time after it bracket its arrival at the server ----
cat > "$work/keys.py" <<'EOF'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                   ctypes.c_int, ctypes.c_ulong]
# keys.py OUT COUNT INTERVAL KEY...: COUNT presses, the KEYs in turn.
out, count, interval, keys = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4:]
d = x11.XOpenDisplay(None)
if not d:
    sys.exit("keys.py: no display")
codes = [x11.XKeysymToKeycode(d, x11.XStringToKeysym(k.encode())) for k in keys]
mono = lambda: time.monotonic_ns() // 1000
with open(out, "a") as f:
    for i in range(count):
        code = codes[i % len(codes)]
        t0 = mono()
        xtst.XTestFakeKeyEvent(d, code, 1, 0)
        x11.XSync(d, 0)
        t1 = mono()
        xtst.XTestFakeKeyEvent(d, code, 0, 0)
        x11.XSync(d, 0)
        f.write(f"L {t0} {t1} {code} 0\n")
        f.flush()
        time.sleep(interval)
EOF

# ---- A display of our own, the size of a common desktop ----
screen_w=1920 screen_h=1080
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "measure: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Whatever the program or the benchmarks keep (window size, settings, the
# last replay) goes to a home of the run's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
  XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
# The window as the measurement sets it, not as the user's settings file
# remembers it.
export XDG_CONFIG_HOME="$work/config"
# Every run in the window keeps its last replay in the data directory.
export XDG_DATA_HOME="$work/xdg"
# The bottom run of the frame, where only the marker moves early in a level.
export SPY_WATCH="16 324 624 336"

ticks_per_s=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
cpu_share() {  # ticks, seconds: a percentage of one core
  awk -v d="$1" -v s="$2" -v t="$ticks_per_s" \
    'BEGIN { printf "%.2f", 100 * d / t / s }'
}
# Times each of the process's threads gave up the processor to wait (each
# one that ran again was woken once): "thread count" lines.
ctx_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v t="${t##*/}" '/^voluntary_ctxt_switches/ { print t, $2 }' "$t/status" 2> /dev/null
  done
}
# Wake-ups a second between two ctx_switches: a thread that started
# meanwhile counts from 0; one that ended takes its last ones with it.
wakes_per_s() {  # before, after, seconds
  awk -v s="$3" 'NR == FNR { a[$1] = $2; next } { d += $2 - a[$1] }
    END { printf "%.1f", d / s }' <(echo "$1") <(echo "$2")
}
cpu_window() {  # pid, seconds, figure name: prints the CPU share
  local a b c0 c1
  a=$(cpu_ticks "$1")
  c0=$(ctx_switches "$1")
  sleep "$2"
  b=$(cpu_ticks "$1")
  c1=$(ctx_switches "$1")
  [ -n "${3:-}" ] && echo "vcs_$3 $(wakes_per_s "$c0" "$c1" "$2")" >> "$fig"
  cpu_share $((b - a)) "$2"
}
# System calls of every thread over a window, counted by strace: the file
# holds strace's summary and the window's length.
wake_window() {  # pid, seconds, file
  echo "seconds $2" > "$3"
  timeout -s INT "$2" strace -c -f -p "$1" -o "$3.strace" > /dev/null 2>&1 || true
  cat "$3.strace" >> "$3" 2> /dev/null || true
}
mono_us() { python3 -c 'import time; print(time.monotonic_ns() // 1000)'; }

# Starts the program; sets $pid and $win.
start_game() {  # name, flags...
  local name=$1
  shift
  cd "$work" && mkdir -p "$name/home" && cd "$name"
  printf 1 > spy_control  # the spy reads the picture back until told not to
  date +%s%N > exec_ns
  # A home of its own: no window size or setting kept by one run (or by
  # the player) reaches another, and the player's files stay untouched.
  HOME=$work/$name/home XDG_CONFIG_HOME=$work/$name/home/.config \
    XDG_DATA_HOME=$work/$name/home/.local/share \
    SPY_LOG=$work/$name/spy.log SPY_CONTROL=$work/$name/spy_control \
    LD_PRELOAD=$work/spy.so "$traxel" "$@" \
    > /dev/null 2> stderr &
  pid=$!
  cd "$work"
  win=
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name '^TRAXEL$' \
          2> /dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    echo "measure: no window for $name" >&2
    [ -n "${MEASURE_STARTS:-}" ] && return 1  # counted as a start missed
    exit 1
  fi
  xdotool windowfocus --sync "$win" 2> /dev/null || true
}
# Ends the program the way a player does, or by signal should that fail.
end_game() {  # name
  press Escape; sleep 1.5
  press Up Return; sleep 3
  press Return  # the farewell
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2> /dev/null; then
    echo "measure: $1 did not end by the menu; sending TERM" >&2
    kill -TERM "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2> /dev/null || true
  fi
  wait "$pid" 2> /dev/null || true
  pid=
}
press() { xdotool key --delay 0 "$@"; }
# Tells the spy of the running program to read the picture back (1) or to
# note presents only (0); the byte is changed in place, as the spy maps it.
spy_looks() {  # name, 0|1
  printf '%s' "$2" | dd of="$work/$1/spy_control" bs=1 count=1 conv=notrunc \
    status=none
}
mark() { echo "X $(mono_us) $1 0 0" >> "$work/$2/marks"; }

# One whole session: the title, the sign-in, play resting and running.
# Writes $work/NAME/figures (key value lines). Level "plain" measures CPU,
# "wake" the wake-ups too, "full" also the presents while nothing changes
# and the latency keys.
session() {  # name, plain|wake|full, flags...
  local name=$1 level=$2 a b
  shift 2
  start_game "$name" "$@"
  local fig=$work/$name/figures
  : > "$fig"
  if [ "${1:-}" = --fullscreen ]; then
    # Without a window manager nobody makes the window full screen: it is
    # given the whole screen directly, which is what the program then
    # draws into, as it would at full screen.
    sleep 1
    if ! xdotool getwindowgeometry "$win" | grep -q "Geometry: ${screen_w}x${screen_h}"; then
      xdotool windowmove --sync "$win" 0 0 windowsize --sync "$win" \
        "$screen_w" "$screen_h" 2> /dev/null || true
      echo "sized_by_hand 1" >> "$fig"
    fi
  fi
  sleep 3  # the tune
  spy_looks "$name" 0
  echo "cpu_title $(cpu_window "$pid" "$window_secs" title)" >> "$fig"
  [ "$level" != plain ] && wake_window "$pid" "$wake_secs" "$work/$name/wake_title"
  press Return
  sleep 2
  if [ "$level" = full ]; then
    mark still-begin "$name"
    sleep 3  # the sign-in form waits for the name: nothing changes
    mark still-end "$name"
  fi
  xdotool type --delay 20 Ann
  press Return; sleep 0.3
  press 3 Return; sleep 0.3
  press 6 Return; sleep 0.3
  press n Return
  sleep 10  # the speed calibration and the first screen
  mark rest-begin "$name"
  echo "cpu_rest $(cpu_window "$pid" "$window_secs" rest)" >> "$fig"
  mark rest-end "$name"
  [ "$level" != plain ] && wake_window "$pid" "$wake_secs" "$work/$name/wake_rest"
  if [ "$level" = full ]; then
    # Latency: from the bottom middle the marker runs to a corner and
    # rests; each press starts a new run from rest.
    spy_looks "$name" 1
    mark latency-begin "$name"
    timeout $((latency_keys * 3 + 30)) python3 "$work/keys.py" \
      "$work/$name/marks" "$latency_keys" 1.5 Right Left || true
    mark latency-end "$name"
    spy_looks "$name" 0
  fi
  # Running: a turn every half second keeps the marker on the move.
  mark run-begin "$name"
  a=$(cpu_ticks "$pid")
  local c0 c1
  c0=$(ctx_switches "$pid")
  for _ in $(seq "$window_secs"); do
    press Right; sleep 0.5
    press Left; sleep 0.5
  done
  b=$(cpu_ticks "$pid")
  c1=$(ctx_switches "$pid")
  echo "vcs_run $(wakes_per_s "$c0" "$c1" "$window_secs")" >> "$fig"
  mark run-end "$name"
  echo "cpu_run $(cpu_share $((b - a)) "$window_secs")" >> "$fig"
  if [ "$level" != plain ]; then
    wake_window "$pid" "$wake_secs" "$work/$name/wake_run" &
    local tracer=$!
    for _ in $(seq "$wake_secs"); do
      press Right; sleep 0.5
      press Left; sleep 0.5
    done
    wait "$tracer" || true
  fi
  end_game "$name"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
total=0
for s in $sizes; do total=$((total + window_secs * 3 + wake_secs * 3 + 30)); done
[ "$load_procs" -gt 0 ] && total=$((total * 2))
if [ -n "${MEASURE_STARTS:-}" ]; then
  echo "measuring the start-up (about $(( $(wc -w <<< "$sizes") * MEASURE_STARTS * 4 )) s) ..." >&2
else
  echo "measuring (about $((total + latency_keys * 3 / 2 + 30)) s) ..." >&2
fi

flags_of() {
  case $1 in
    default) ;;
    fullscreen) echo --fullscreen ;;
    640x480) echo --scale 1 ;;
    *) echo "measure: unknown size $1" >&2; exit 2 ;;
  esac
}
# MEASURE_STARTS=N: the start-up alone, N starts of each size (idle, then
# with the busy processes), each ended by a signal once it is up: exec to
# the first frame that is not all black, the median, fastest and slowest of
# them. A minute or so, not twelve.
if [ -n "${MEASURE_STARTS:-}" ]; then
  prefixes=idle
  [ "$load_procs" -gt 0 ] && prefixes="idle load"
  for prefix in $prefixes; do
    if [ "$prefix" = load ]; then
      for _ in $(seq "$load_procs"); do
        yes > /dev/null &
        load_pids+=($!)
      done
    fi
    for s in $sizes; do
      for i in $(seq "$MEASURE_STARTS"); do
        # shellcheck disable=SC2046
        start_game "$prefix-$s-$i" $(flags_of "$s") && sleep 0.5
        kill -TERM "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
        pid=
      done
    done
    stop_load
  done
  python3 - "$work" "$prefixes" "$sizes" "$MEASURE_STARTS" "$load_procs" \
    "$load_before" <<'EOF'
import statistics, sys, time
work, prefixes, sizes, n, procs, load = sys.argv[1:7]
print("| start-up, exec to the first frame | median | fastest | slowest | starts |")
print("|---|---|---|---|---|")
for prefix in prefixes.split():
    for size in sizes.split():
        ms = []
        for i in range(1, int(n) + 1):
            run = f"{work}/{prefix}-{size}-{i}"
            exec_us = int(open(f"{run}/exec_ns").read()) // 1000
            try:
                presents = [l.split() for l in open(f"{run}/spy.log")]
            except FileNotFoundError:
                continue
            first = next((int(v[2]) for v in presents
                          if v[0] == "P" and v[3] == "2"), None)
            if first:
                ms.append((first - exec_us) / 1000)
        what = size + (f", {procs} busy processes" if prefix == "load" else "")
        if ms:
            print(f"| {what} | {statistics.median(ms):.0f} ms | {min(ms):.0f} ms "
                  f"| {max(ms):.0f} ms | {len(ms)} of {n} |")
end = " ".join(open("/proc/loadavg").read().split()[:3])
print(f"\nMeasured {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, "
      f"load average {load} at the start and {end} at the end, "
      f"Xvfb 1920x1080, {procs} busy processes (yes) for the loaded starts, "
      f"SDL_AUDIODRIVER=dummy.")
EOF
  exit 0
fi

level=full
for s in $sizes; do
  # shellcheck disable=SC2046
  session "idle-$s" "$level" $(flags_of "$s")
  level=wake
done
if [ "$load_procs" -gt 0 ]; then
  for s in $sizes; do
    for _ in $(seq "$load_procs"); do
      yes > /dev/null &
      load_pids+=($!)
    done
    # shellcheck disable=SC2046
    session "load-$s" plain $(flags_of "$s")
    stop_load
  done
fi

# ---- Wait lateness in the real backend ----
if [ -x "$build/bench/bench_release" ]; then
  timeout 120 "$build/bench/bench_release" --benchmark_format=json \
    > "$work/waits.json" 2> /dev/null || echo '{}' > "$work/waits.json"
else
  echo '{}' > "$work/waits.json"
fi

# ---- Headless: a whole game, and a long random session ----
cat "$here/tests/scenarios/flow_lose_every_life.script" > "$work/fullgame.script"
headless_run() {  # script -> "virtual_ms wall_us"
  local dir=$work/headless.$RANDOM t0 t1
  mkdir "$dir"
  t0=$(date +%s%N)
  (cd "$dir" && timeout 300 "$traxel" --headless "$1" > /dev/null 2> "$dir/stderr") || true
  t1=$(date +%s%N)
  local line
  line=$(grep -oE 'before line [0-9]+' "$dir/stderr" | grep -oE '[0-9]+$' || true)
  awk -v stop="${line:-0}" '
    stop && NR >= stop { exit }
    $1 == "wait" { v += $2 }
    END { printf "%d ", v }' "$1"
  echo $(( (t1 - t0) / 1000 ))
}
headless_full=$(headless_run "$work/fullgame.script")
timeout 120 "$build/tests/soak" script 3 60 > "$work/session.script" 2> /dev/null || true
headless_session=$( [ -s "$work/session.script" ] &&
  headless_run "$work/session.script" || echo "0 1")
mkdir -p "$work/headless.rss"
(cd "$work/headless.rss" && timeout 300 /usr/bin/time -f '%M' \
  -o "$work/headless_rss" "$traxel" --headless "$work/fullgame.script" \
  > /dev/null 2>&1) || true

conditions="$(date -u '+%Y-%m-%d %H:%M UTC'), $traxel ($("$traxel" --version 2> /dev/null | head -1)), ${MEASURE_NOTE:+$MEASURE_NOTE, }Xvfb 1920x1080, $(nproc) cores, load average $load_before at the start and $(cut -d' ' -f1-3 /proc/loadavg) at the end, loaded runs: $load_procs busy processes (yes), CPU windows ${window_secs} s, strace windows ${wake_secs} s, SDL_AUDIODRIVER=$SDL_AUDIODRIVER"

# ---- Figures ----
python3 - "$work" "$sizes" "$load_procs" "$headless_full" "$headless_session" \
  "$(cat "$work/headless_rss" 2> /dev/null)" "$conditions" "${MEASURE_JSON:-}" <<'EOF'
import json, os, re, sys
work, sizes, load, full, session, hrss, conditions, json_out = sys.argv[1:9]
sizes, load = sizes.split(), int(load)

def log(name):
    rows = []
    for path in (f"{work}/{name}/spy.log", f"{work}/{name}/marks"):
        try:
            for l in open(path):
                k, *v = l.split()
                rows.append((k, [int(x) if x.lstrip('-').isdigit() else x for x in v]))
        except FileNotFoundError:
            pass
    return rows

def figures(name):
    f = {}
    try:
        for l in open(f"{work}/{name}/figures"):
            k, *v = l.split()
            f[k] = v[0] if v else ""
    except FileNotFoundError:
        pass
    # The size of what the program drew into, as of its last present.
    sizes_seen = [(v[4], v[5]) for k, v in log(name) if k == "P" and len(v) >= 6]
    if sizes_seen and sizes_seen[-1][0]:
        f["geometry"] = f"{sizes_seen[-1][0]}x{sizes_seen[-1][1]}"
        if f.get("sized_by_hand"):
            f["geometry"] += ", sized by xdotool"
    return f

# Calls that sleep until something happens or a time comes: each one that
# returns is a wake-up of a thread (futex counts both sides of a hand-over,
# an upper bound). Reads that find nothing are counted among all calls.
SLEEPING = {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait",
            "epoll_pwait2", "clock_nanosleep", "nanosleep", "futex",
            "rt_sigtimedwait", "io_getevents", "wait4"}
def wakes(name, state):
    path = f"{work}/{name}/wake_{state}"
    try:
        text = open(path).read().splitlines()
    except FileNotFoundError:
        return None
    secs = float(text[0].split()[1])
    calls = {}
    for l in text[1:]:
        t = l.split()
        if len(t) < 5 or not t[0][0].isdigit() or t[-1] == "total":
            continue
        try:
            calls[t[-1]] = int(t[3])
        except ValueError:
            pass
    if not calls:
        return None
    total = sum(calls.values())
    sleeping = sum(v for k, v in calls.items() if k in SLEEPING)
    top = [kv for kv in sorted(calls.items(), key=lambda kv: -kv[1])[:5]
           if kv[1] / secs >= 0.5]
    return (sleeping / secs, total / secs,
            ", ".join(f"{k} {v / secs:.0f}" for k, v in top))

def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(p / 100 * len(xs)))] if xs else float('nan')

# Rows are named by the window asked for, so that two runs compare; the
# sizes drawn into come in a row of their own.
def label(size, geometry=None):
    return {"default": "default window", "fullscreen": "full screen",
            "640x480": "640 × 480 window"}[size]
def drawn(geometry):
    return re.sub(r"(\d)x(\d)", r"\1 × \2", geometry) if geometry else "?"

out = []
def row(what, figure, goal="", ok=None):
    out.append({"figure": what, "measured": figure, "goal": goal,
                "met": "" if ok is None else ("yes" if ok else "NO")})

row("picture area drawn into, per window",
    "; ".join(f"{label(z)}: {drawn(figures(f'idle-{z}').get('geometry'))}"
              for z in sizes))
STATES = (("title", "title menu", 1.0), ("rest", "play, resting", 1.5),
          ("run", "play, running", 1.5))
for prefix, loaded in (("idle", False), ("load", True)):
    if loaded and load == 0:
        continue
    for size in sizes:
        f = figures(f"{prefix}-{size}")
        where = label(size, f.get("geometry", ""))
        for key, what, goal in STATES:
            v = f.get(f"cpu_{key}")
            name = f"CPU % of a core, {what}, {where}"
            if loaded:
                name += f", {load} busy processes"
                goal = 2.0
            if v is None:
                row(name, "not measured", f"< {goal:g} %", False)
            else:
                row(name, f"{float(v):.2f}", f"< {goal:g} %", float(v) < goal)

for size in sizes:
    f = figures(f"idle-{size}")
    where = label(size, f.get("geometry", ""))
    for key, what, _ in STATES:
        w = wakes(f"idle-{size}", key)
        if w:
            row(f"wake-ups/s (sleeping calls), {what}, {where}",
                f"{w[0]:.0f} ({w[1]:.0f} calls/s: {w[2]})",
                "~70 + 1 per input event", w[0] <= 75 + (4 if key == "run" else 0))
    # The calls above include the non-blocking poll with which the X
    # library waits for room to send (it returns at once): the threads'
    # own count of the times they slept and were woken is the real figure.
    # Running, two keys a second come in, a press and a release each.
    for key, what, _ in STATES:
        v = f.get(f"vcs_{key}")
        if v is not None:
            row(f"wake-ups/s (the threads' voluntary context switches), {what}, {where}",
                f"{float(v):.0f}", "~70 + 1 per input event",
                float(v) <= 75 + (4 if key == "run" else 0))

# Start-up: exec to the first present that shows something (not all black).
for prefix in ("idle",) + (("load",) if load else ()):
    for size in sizes:
        name = f"{prefix}-{size}"
        try:
            exec_us = int(open(f"{work}/{name}/exec_ns").read()) // 1000
        except FileNotFoundError:
            continue
        first = next((v[1] for k, v in log(name) if k == "P" and v[2] == 2), None)
        if first and prefix == "idle":
            ms = (first - exec_us) / 1000
            row(f"start-up, exec to the first frame, {label(size)}",
                f"{ms:.0f} ms", "< 120 ms", ms < 120)

for size in sizes:
    hwm = [v[1] for k, v in log(f"idle-{size}") if k == "M"]
    if hwm:
        mib = hwm[0] / 1024
        row(f"peak resident memory, a session, {label(size)}",
            f"{mib:.1f} MiB", "< 32 MiB", mib < 32)
if hrss:
    row("peak resident memory, a whole game (headless)",
        f"{int(hrss) / 1024:.1f} MiB")

name = f"idle-{sizes[0]}"
game = log(name)
marks = {v[1]: v[0] for k, v in game if k == "X"}
presents = [v for k, v in game if k == "P"]
def presents_between(a, b):
    return [p for p in presents if marks[a] <= p[0] < marks[b]]
if "rest-begin" in marks:
    rest = presents_between("rest-begin", "rest-end")
    secs = (marks["rest-end"] - marks["rest-begin"]) / 1e6
    rate = len(rest) / secs
    row("presents/s, play resting (picture changing)", f"{rate:.2f}",
        "70 ± 1", abs(rate - 70) <= 1)
    gaps = [b[0] - a[0] for a, b in zip(rest, rest[1:])]
    if gaps:
        row("frame interval in play: median / p99 / worst",
            f"{pct(gaps, 50) / 1000:.1f} / {pct(gaps, 99) / 1000:.1f} / "
            f"{max(gaps) / 1000:.1f} ms")
if "still-begin" in marks:
    still = presents_between("still-begin", "still-end")
    secs = (marks["still-end"] - marks["still-begin"]) / 1e6
    row(f"presents/s, sign-in form (no change, {secs:.0f} s)",
        f"{len(still) / secs:.2f}", "0", len(still) == 0)

# Latency: each timed key to the first present after it whose watched strip
# differs from the present before the key. Two clocks for the key: when
# the X server had it (the XTEST sender's time before the key: an upper
# bound on the latency; the synced reply brackets it) and when SDL queued
# it (its event time stamp, in whole milliseconds).
def first_move(at):
    before = [p for p in presents if p[0] <= at]
    if not before:
        return None
    ref = before[-1][3]
    return next((p for p in presents if p[0] > at and p[3] != ref), None)
if "latency-begin" in marks:
    sent = [v for k, v in game if k == "L"]
    lat, bracket = [], []
    for t0, t1, *_ in sent:
        moved = first_move(t1)
        if moved:
            lat.append(moved[0] - t0)
            bracket.append(t1 - t0)
    goal_us = 1e6 / 70 + 2000
    if lat:
        row(f"input latency, key at the X server to the marker shown "
            f"({len(lat)} of {len(sent)} keys): median / p90 / worst",
            f"{pct(lat, 50) / 1000:.1f} / {pct(lat, 90) / 1000:.1f} / "
            f"{max(lat) / 1000:.1f} ms (sending took ≤ {max(bracket) / 1000:.2f} ms)",
            "worst ≤ 16.3 ms (a frame + 2 ms)", max(lat) <= goal_us)
    keys = [v for k, v in game if k == "K" and v[3] == 0
            and marks["latency-begin"] <= v[0] < marks["latency-end"]]
    lat = []
    for k in keys:
        at = k[0] - k[1] * 1000  # when SDL queued it
        moved = first_move(k[0])
        if moved:
            lat.append(moved[0] - at)
    if lat:
        row(f"input latency, key queued by SDL to the marker shown "
            f"({len(lat)} keys): median / p90 / worst",
            f"{pct(lat, 50) / 1000:.1f} / {pct(lat, 90) / 1000:.1f} / "
            f"{max(lat) / 1000:.1f} ms", "worst ≤ 16.3 ms", max(lat) <= goal_us)

try:
    b = json.load(open(f"{work}/waits.json"))["benchmarks"]
    w = next(x for x in b if x["name"].startswith("BM_StepWaitLateness"))
    row("wait lateness, 10 000 step waits: median / p99 / worst",
        f"{w['median_late_us']:.0f} / {w['p99_late_us']:.0f} / "
        f"{w['worst_late_us']:.0f} us, {int(w['early_waits'])} early",
        "none early, p99 < 500 us",
        w["early_waits"] == 0 and w["p99_late_us"] < 500)
except Exception as e:
    row("wait lateness", f"not measured ({type(e).__name__})")

for name, fig in (("a whole game (all lives lost)", full),
                  ("a random session of up to 60 min", session)):
    v, wall = map(int, fig.split())
    if not v:  # no script to run (the soak program not built)
        row(f"headless speed, {name}", "not measured")
        continue
    speed = (v / 1000) / (wall / 1e6)
    row(f"headless speed, {name}",
        f"{speed:.0f}x ({v / 1000:.0f} s virtual in {wall / 1000:.0f} ms)",
        "≥ 500x", speed >= 500)

cell = lambda s: s.replace("|", "\\|")
print("| figure | measured | goal | met |")
print("|---|---|---|---|")
for r in out:
    print(f"| {cell(r['figure'])} | {cell(r['measured'])} | {cell(r['goal'])} | {r['met']} |")
print(f"\nMeasured {conditions}.")
if json_out:
    json.dump({"conditions": conditions, "rows": out}, open(json_out, "w"), indent=1)
EOF
