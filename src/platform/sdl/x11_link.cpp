// The window's dealings with X beyond SDL (x11_link.h).

#include "platform/sdl/x11_link.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/sdl/x11_canvas.h"

namespace {

// The display went away: nothing more can be shown, and every call into
// the window system would fail or hang. The program ends as if the window
// had been closed. It can only be inside a call to the window system here,
// never inside a save, so every file is whole; no shutdown work is done,
// since all of it would talk to the dead connection.
[[noreturn]] void DisplayLost() {
  PcRunAbruptEndHook();
  _exit(0);
}

int OnIoError(Display*) { DisplayLost(); }

Window ourWindow = 0;
int OnXError(Display*, XErrorEvent* e) {
  // Our window destroyed under us (by another client): the display is lost
  // to us. Other protocol errors are SDL's probing and are not fatal.
  if ((e->error_code == BadWindow || e->error_code == BadDrawable) &&
      ourWindow != 0 && e->resourceid == ourWindow)
    DisplayLost();
  return 0;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct X11Link::State {
  Display* display = nullptr;
  X11Canvas canvas;
};

X11Link::X11Link() : s_(std::make_unique<State>()) {}
X11Link::~X11Link() = default;

bool X11Link::Attach(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11)
    return false;
  s_->display = wm.info.x11.display;
  ourWindow = wm.info.x11.window;
  XSetIOErrorHandler(OnIoError);
  XSetErrorHandler(OnXError);
  return true;
}

void X11Link::Detach() {
  ourWindow = 0;
  s_->display = nullptr;
}

bool X11Link::Attached() const { return s_->display != nullptr; }

int X11Link::ConnectionFd() const {
  return s_->display ? ConnectionNumber(s_->display) : -1;
}

bool X11Link::EventsQueued() const {
  return s_->display && XEventsQueued(s_->display, QueuedAlready) > 0;
}

bool X11Link::HasDirectRendering() const {
  int opcode = 0, event = 0, error = 0;
  return s_->display &&
         XQueryExtension(s_->display, "DRI3", &opcode, &event, &error) != 0;
}

bool X11Link::RealSize(int* w, int* h) const {
  XWindowAttributes a{};
  if (!s_->display || !XGetWindowAttributes(s_->display, ourWindow, &a) ||
      a.width <= 0 || a.height <= 0)
    return false;
  *w = a.width;
  *h = a.height;
  return true;
}

// Through the locale, Xlib garbles a dash in a plain C locale: the
// properties are set here directly, the old one for clients that read
// only that.
void X11Link::SetTitle(const std::string& utf8, const std::string& ascii) {
  Display* dpy = s_->display;
  if (!dpy) return;
  Atom utf8String = XInternAtom(dpy, "UTF8_STRING", False);
  Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
  XChangeProperty(dpy, ourWindow, netName, utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XChangeProperty(dpy, ourWindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(ascii.data()),
                  static_cast<int>(ascii.size()));
  XFlush(dpy);
}

void X11Link::SetBlackBackground() {
  if (s_->display) XSetWindowBackground(s_->display, ourWindow, 0);
}

void X11Link::ClearBackground() {
  if (s_->display) XSetWindowBackgroundPixmap(s_->display, ourWindow, None);
}

bool X11Link::OpenCanvas(int w, int h) {
  return s_->display && s_->canvas.Open(s_->display, ourWindow, w, h);
}
void X11Link::CloseCanvas() { s_->canvas.Close(); }
bool X11Link::CanvasOpen() const { return s_->canvas.IsOpen(); }
uint32_t* X11Link::CanvasPixels() const { return s_->canvas.Pixels(); }
int X11Link::CanvasPitch() const { return s_->canvas.Pitch(); }
int X11Link::CanvasWidth() const { return s_->canvas.Width(); }
int X11Link::CanvasHeight() const { return s_->canvas.Height(); }
void X11Link::CanvasSend(int x, int y, int w, int h) {
  s_->canvas.Send(x, y, w, h);
}
void X11Link::CanvasFlush() { s_->canvas.Flush(); }

bool X11WindowManaged() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return true;  // SDL's connection will tell
  // The root names the manager's window, which names itself (a stale name,
  // left by a manager that is gone, names a window that is gone).
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  auto named = [&](Window w) -> Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(dpy, w, check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &left, &data) == Success &&
        data && count == 1 && format == 32)
      found = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return found;
  };
  Window wm = check != None ? named(DefaultRootWindow(dpy)) : None;
  bool managed = wm != None && named(wm) == wm;
  XSync(dpy, False);
  XSetErrorHandler(previous);
  XCloseDisplay(dpy);
  return managed;
}
