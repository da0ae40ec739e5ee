#!/usr/bin/env bash
# Release figures for the real program under Xvfb, in one run: CPU at the
# title, in the demo, in play resting and running; presents per second while
# the picture changes and while it does not; input latency; start-up time;
# peak memory over a game; wait lateness; headless speed. Prints a table.
#
#   bench/measure.sh [BUILD_DIR]       (default: build-release)
#
# Needs Xvfb, xdotool, python3 and a C++ compiler with the SDL2 headers.
# The program is measured unmodified: a small preloaded library (compiled
# here from the source below) notes every texture upload, present (by a
# renderer or into the window surface) and key event as SDL sees them. SECONDS_PER_STATE (default 20) sets the CPU windows.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build-release}")
traxel=$build/traxel
window_secs=${SECONDS_PER_STATE:-20}
for tool in Xvfb xdotool python3 c++; do
  command -v "$tool" > /dev/null || { echo "measure: $tool is missing" >&2; exit 2; }
done
[ -x "$traxel" ] || { echo "measure: $traxel is not built" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-measure.XXXXXX")
xvfb_pid=
# MEASURE_KEEP=DIR keeps the logs (spy.log per run) there for a closer look.
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  if [ -n "${MEASURE_KEEP:-}" ]; then
    mkdir -p "$MEASURE_KEEP" && cp -r "$work/." "$MEASURE_KEEP/"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The spy: preloaded, it wraps the SDL calls that upload, present
# (through a renderer or the window surface) and deliver key events ----
cat > "$work/spy.cpp" <<'EOF'
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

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

void Note(const char* kind, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  char s[128];
  std::snprintf(s, sizeof s, "%s %llu %llu %llu %llu", kind,
                (unsigned long long)a, (unsigned long long)b,
                (unsigned long long)c, (unsigned long long)d);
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
  if (t == lockedTexture && w == 640 && h == 350 && lockedPixels) {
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
    uploaded = true;
  }
  real(t);
}
// Uploads of a changed rectangle only: kept in a copy of the whole frame.
uint32_t mirror[640 * 350];
void Look(const uint32_t* frame) {
  nonBlack = false;
  for (int i = 0; i < 640 * 350 && !nonBlack; ++i)
    nonBlack = (frame[i] & 0xFFFFFF) != 0;
  uint64_t hash = 1469598103934665603ull;
  for (int y = watch[1]; y <= watch[3] && y < 350; ++y)
    for (int x = watch[0]; x <= watch[2] && x < 640; ++x)
      hash = (hash ^ frame[y * 640 + x]) * 1099511628211ull;
  watchHash = hash;
  uploaded = true;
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
// Drawn into the window surface by the program itself: frame pixels are
// read back from the surface's 4:3 area, and only as many as needed.
void LookAtSurface(SDL_Window* window) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || s->format->BytesPerPixel != 4) return;
  int bw = s->w < s->h * 4 / 3 ? s->w : s->h * 4 / 3, bh = bw * 3 / 4;
  int bx = (s->w - bw) / 2, by = (s->h - bh) / 2;
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(s->pixels) +
        (by + (2 * y + 1) * bh / 700) * s->pitch)[bx + (2 * x + 1) * bw / 1280];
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
  Note("P", Mono(), Real(), uploaded ? 1 + nonBlack : 0, watchHash);
  uploaded = false;
}
int SDL_PollEvent(SDL_Event* e) {
  static auto real = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
  int rc = real(e);
  if (rc) NoteEvent(e);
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

# ---- A display of our own ----
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The window as the measurement sets it, not as the user's settings file
# remembers it.
export XDG_CONFIG_HOME="$work/config"
# Every run in the window keeps its last replay in the data directory.
export XDG_DATA_HOME="$work/xdg"
# The bottom run of the frame, where only the marker moves early in a level.
export SPY_WATCH="16 324 624 336"

ticks_per_s=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU share of one core over the window: prints a percentage.
cpu_window() {  # pid, seconds
  local a b
  a=$(cpu_ticks "$1")
  sleep "$2"
  b=$(cpu_ticks "$1")
  awk -v d=$((b - a)) -v s="$2" -v t="$ticks_per_s" \
    'BEGIN { printf "%.2f", 100 * d / t / s }'
}
mono_us() { python3 -c 'import time; print(int(time.monotonic() * 1e6))'; }

# Starts the program; sets $pid and $win.
start_game() {  # name
  cd "$work" && mkdir -p "$1" && cd "$1"
  date +%s%N > exec_ns
  SPY_LOG=$work/$1/spy.log LD_PRELOAD=$work/spy.so "$traxel" \
    > /dev/null 2> stderr &
  pid=$!
  cd "$work"
  win=
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name '^TRAXEL$' \
          2> /dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "measure: no window for $1" >&2; exit 1; }
  xdotool windowfocus --sync "$win" 2> /dev/null || true
}
stop_game() {
  kill -TERM "$pid"
  wait "$pid" || echo "measure: $1 ended with status $?" >&2
}
press() { xdotool key --delay 0 "$@"; }
mark() { echo "X $(mono_us) $1 0 0" >> "$work/$2/marks"; }

echo "measuring (about $((window_secs * 4 + 60)) s) ..." >&2

# ---- Title menu: start-up, then CPU ----
start_game title
sleep 3  # the tune
cpu_title=$(cpu_window "$pid" "$window_secs")
stop_game title

# ---- Demo ----
start_game demo
sleep 3
press Down Return
sleep 4  # the calibration the demo starts with
cpu_demo=$(cpu_window "$pid" "$window_secs")
stop_game demo

# ---- A game: sign-in, play resting, latency, running, the way out ----
start_game game
sleep 3
press Return
sleep 2
mark still-begin game
sleep 3  # the sign-in form waits for the name: nothing changes
mark still-end game
xdotool type --delay 20 Ann
press Return; sleep 0.3
press 3 Return; sleep 0.3
press 6 Return; sleep 0.3
press n Return
sleep 10  # the speed calibration and the first screen
mark rest-begin game
cpu_rest=$(cpu_window "$pid" "$window_secs")
mark rest-end game
# Latency: from the bottom middle the marker runs to a corner and rests;
# each press starts a new run from rest.
for i in $(seq 10); do
  press Right; sleep 1.5
  press Left; sleep 1.5
done
# Running: a turn every half second keeps the marker on the move.
mark run-begin game
a=$(cpu_ticks "$pid")
for i in $(seq $((window_secs))); do
  press Right; sleep 0.5
  press Left; sleep 0.5
done
b=$(cpu_ticks "$pid")
mark run-end game
cpu_run=$(awk -v d=$((b - a)) -v s="$window_secs" -v t="$ticks_per_s" \
  'BEGIN { printf "%.2f", 100 * d / t / s }')
press Escape; sleep 1.5
press Up Return; sleep 3
press Return  # the farewell
for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && stop_game game || wait "$pid" || true

# ---- Wait lateness in the real backend ----
"$build/bench/bench_release" --benchmark_format=json \
  > "$work/waits.json" 2> /dev/null || echo '{}' > "$work/waits.json"

# ---- Headless: a whole game, and a long random session ----
cat "$here/tests/scenarios/flow_lose_every_life.script" > "$work/fullgame.script"
headless_run() {  # script -> "virtual_ms wall_us"
  local dir=$work/headless.$RANDOM t0 t1
  mkdir "$dir"
  t0=$(date +%s%N)
  (cd "$dir" && "$traxel" --headless "$1" > /dev/null 2> "$dir/stderr")
  t1=$(date +%s%N)
  local line
  line=$(grep -oE 'before line [0-9]+' "$dir/stderr" | grep -oE '[0-9]+$' || true)
  awk -v stop="${line:-0}" '
    stop && NR >= stop { exit }
    $1 == "wait" { v += $2 }
    END { printf "%d ", v }' "$1"
  echo $(( (t1 - t0) / 1000 ))
}
full=$(headless_run "$work/fullgame.script")
"$build/soak" script 3 60 > "$work/session.script" 2> /dev/null || true
session=$( [ -s "$work/session.script" ] && headless_run "$work/session.script" || echo "0 1")
/usr/bin/time -f '%M' -o "$work/headless_rss" "$traxel" --headless \
  "$work/fullgame.script" > /dev/null 2>&1 || true

# ---- Figures ----
python3 - "$work" "$cpu_title" "$cpu_demo" "$cpu_rest" "$cpu_run" \
  "$full" "$session" "$(cat "$work/headless_rss" 2> /dev/null)" <<'EOF'
import json, sys
work, cpu_title, cpu_demo, cpu_rest, cpu_run, full, session, hrss = sys.argv[1:9]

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

def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(p / 100 * len(xs)))] if xs else float('nan')

out = []
def row(what, figure, goal, ok):
    out.append((what, figure, goal, "yes" if ok else "NO"))

for name, cpu in (("title menu", cpu_title), ("demo", cpu_demo),
                  ("play, marker resting", cpu_rest),
                  ("play, marker running", cpu_run)):
    row(f"CPU, {name}", f"{float(cpu):.1f} % of a core", "< 5 %", float(cpu) < 5)

# Start-up: exec to the first present that shows the title (not all black).
title = log("title")
exec_us = int(open(f"{work}/title/exec_ns").read()) // 1000
first = next((v[1] for k, v in title if k == "P" and v[2] == 2), None)
if first:
    row("start-up, exec to the title's first frame",
        f"{(first - exec_us) / 1000:.0f} ms", "-", True)

game = log("game")
marks = {v[1]: v[0] for k, v in game if k == "X"}
presents = [v for k, v in game if k == "P"]
def presents_between(a, b):
    return [p for p in presents if marks[a] <= p[0] < marks[b]]
rest = presents_between("rest-begin", "rest-end")
secs = (marks["rest-end"] - marks["rest-begin"]) / 1e6
rate = len(rest) / secs
row("presents/s, play (picture changing)", f"{rate:.2f}", "70 +- 1",
    abs(rate - 70) <= 1)
still = presents_between("still-begin", "still-end")
row("presents, sign-in form for 3 s (no change)", f"{len(still)}", "0",
    len(still) == 0)
gaps = [b[0] - a[0] for a, b in zip(rest, rest[1:])]
if gaps:
    row("frame interval in play: median / p99 / worst",
        f"{pct(gaps, 50) / 1000:.1f} / {pct(gaps, 99) / 1000:.1f} / "
        f"{max(gaps) / 1000:.1f} ms", "-", True)

# Latency: each key of the rest-and-run phase to the first present after it
# whose watched strip differs from the present before the key.
keys = [v for k, v in game if k == "K" and v[3] == 0
        and marks["rest-end"] <= v[0] < marks["run-begin"]]
lat = []
for k in keys:
    at = k[0] - k[1] * 1000  # when SDL queued it
    before = [p for p in presents if p[0] <= k[0]]
    after = [p for p in presents if p[0] > k[0]]
    if not before:
        continue
    ref = before[-1][3]
    moved = next((p for p in after if p[3] != ref), None)
    if moved:
        lat.append(moved[0] - at)
if lat:
    worst = max(lat)
    row(f"input latency, key to marker shown ({len(lat)} keys): "
        "median / p90 / worst",
        f"{pct(lat, 50) / 1000:.1f} / {pct(lat, 90) / 1000:.1f} / "
        f"{worst / 1000:.1f} ms",
        "<= step wait + 14.3 ms", worst <= 2000 + 14300)

hwm = [v[1] for k, v in game if k == "M"]
if hwm:
    row("peak resident memory, a whole game (SDL)", f"{hwm[0] / 1024:.1f} MiB",
        "-", True)
if hrss:
    row("peak resident memory, a whole game (headless)",
        f"{int(hrss) / 1024:.1f} MiB", "-", True)

try:
    b = json.load(open(f"{work}/waits.json"))["benchmarks"]
    w = next(x for x in b if x["name"].startswith("BM_StepWaitLateness"))
    row("wait lateness, 10 000 step waits: median / p99 / worst",
        f"{w['median_late_us']:.0f} / {w['p99_late_us']:.0f} / "
        f"{w['worst_late_us']:.0f} us, {int(w['early_waits'])} early",
        "none early, p99 < 500 us",
        w["early_waits"] == 0 and w["p99_late_us"] < 500)
except Exception as e:
    row("wait lateness", f"not measured ({e})", "", False)

for name, fig in (("a whole game (all lives lost)", full),
                  ("a random session of up to 60 min", session)):
    v, wall = map(int, fig.split())
    speed = (v / 1000) / (wall / 1e6)
    row(f"headless speed, {name}",
        f"{speed:.0f}x ({v / 1000:.0f} s virtual in {wall / 1000:.0f} ms)",
        ">= 500x", speed >= 500)

w1 = max(len(r[0]) for r in out)
w2 = max(len(r[1]) for r in out)
w3 = max(len(r[2]) for r in out)
print(f"{'figure':<{w1}}  {'measured':<{w2}}  {'goal':<{w3}}  met")
for r in out:
    print(f"{r[0]:<{w1}}  {r[1]:<{w2}}  {r[2]:<{w3}}  {r[3]}")
EOF
