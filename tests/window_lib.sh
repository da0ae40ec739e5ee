# Shell helpers the real-window tests share (sourced, not run).
#   start_display DIR [ARG...]
#                       an Xvfb of our own (it picks a free number, so tests
#                       may run side by side), given ARGs as well; sets
#                       xvfb_pid, exports DISPLAY
#   window_of PID       the game's window id, once it is mapped
#   close_window WIN    closes it as a window manager does (WM_DELETE_WINDOW)
#   wait_end PID N      waits up to N tenths of a second for PID to end and
#                       sets $status; false when it did not end

start_display() {
  local dir=$1; shift
  exec 3>"$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" \
    >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || return 1
  export DISPLAY=":$(cat "$dir/display")"
}

window_of() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$1" --name '^TRAXEL( |$)' \
      2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

close_window() {
  # Under load Xvfb may refuse a new client for a moment, as it does the
  # game's: the display is opened again until it answers, the request is
  # checked and the server has it (XSync) before this returns; a request
  # that could not be sent says so and fails the caller's step.
  python3 - "$1" <<'PY'
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                         ctypes.c_long, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_char * 96)]
d = None
for _ in range(100):
    d = x.XOpenDisplay(None)
    if d:
        break
    time.sleep(0.1)
if not d:
    sys.exit("close_window: the display does not answer")
ev = ClientMessage()
ev.type = 33  # ClientMessage
ev.window = int(sys.argv[1])
ev.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.format = 32
ev.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(d, ev.window, 0, 0, ctypes.byref(ev)):
    sys.exit("close_window: the close request could not be sent")
x.XSync(d, 0)
x.XCloseDisplay(d)
PY
}

wait_end() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt "$2" ] && return 1
    sleep 0.1
  done
  wait "$1"
  status=$?
  return 0
}
