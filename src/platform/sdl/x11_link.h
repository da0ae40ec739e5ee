// What the window does on X beyond what SDL does for it: watching the
// connection (a display that goes away ends the program), sleeping on it,
// asking the server what it offers, the title as UTF-8, the black the
// server paints, the real size of the window, and the shared-memory canvas
// (x11_canvas.h). Free of X11 types: a build without X11 compiles
// no_x11.cpp instead, where the window is never on X and all of this says
// so, and the window draws through SDL alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

class X11Link {
 public:
  X11Link();
  ~X11Link();
  X11Link(const X11Link&) = delete;
  X11Link& operator=(const X11Link&) = delete;

  // When SDL's `window` is on X: takes its connection and watches it. The
  // display gone (the server died, the connection was cut, another client
  // destroyed the window), the program ends as if the window had been
  // closed. False (nothing taken) when the window is not on X.
  bool Attach(SDL_Window* window);
  void Detach();
  bool Attached() const;

  int ConnectionFd() const;   // -1 when not attached
  bool EventsQueued() const;  // read already, along with a reply
  // Does the server offer direct rendering (DRI3)? Without it (Xvfb, a
  // remote display) OpenGL can only rasterise on the processor.
  bool HasDirectRendering() const;
  // The size the window really has, which can part from SDL's idea of it.
  bool RealSize(int* w, int* h) const;
  // The title as UTF-8 whatever the locale, with a plain-ASCII copy.
  void SetTitle(const std::string& utf8, const std::string& ascii);
  // The server paints the window black (until ClearBackground), so an all
  // black picture costs nothing to show.
  void SetBlackBackground();
  void ClearBackground();

  // The shared-memory canvas of `w` x `h` for the window (x11_canvas.h);
  // false when it cannot be had.
  bool OpenCanvas(int w, int h);
  void CloseCanvas();
  bool CanvasOpen() const;
  uint32_t* CanvasPixels() const;
  int CanvasPitch() const;  // pixels per row
  int CanvasWidth() const;
  int CanvasHeight() const;
  void CanvasSend(int x, int y, int w, int h);
  void CanvasFlush();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Does a window manager run on the X display (one that says so, as SDL
// asks)? Full screen is the window manager's to give: asked of none, SDL
// waits a tenth of a second for it, and the window stays as it is. True
// when it cannot be told.
bool X11WindowManaged();
