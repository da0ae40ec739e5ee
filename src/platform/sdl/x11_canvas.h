// The window's picture on X, drawn by the processor into memory shared with
// the X server and sent a rectangle at a time: no reply is waited for, so a
// present costs the process one write to its connection and no wake-up.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

class X11Canvas {
 public:
  X11Canvas() = default;
  ~X11Canvas() { Close(); }
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  // A canvas of `w` x `h` for `window`. False (nothing held) when the
  // server cannot share memory with this process (a remote display, no
  // MIT-SHM) or the window's pixels are not 0xRRGGBB in 32 bits.
  bool Open(Display* display, Window window, int w, int h);
  void Close();
  bool IsOpen() const { return image_ != nullptr; }

  uint32_t* Pixels() const;
  int Pitch() const;  // pixels per row
  int Width() const { return w_; }
  int Height() const { return h_; }

  // Sends the rectangle to the window (queued; flushed by Flush).
  void Send(int x, int y, int w, int h);
  void Flush();

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  int w_ = 0, h_ = 0;
};
