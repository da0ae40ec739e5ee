// The shared-memory canvas on X (x11_canvas.h).

#include "platform/sdl/x11_canvas.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

namespace {

// Memory can be shared only with a server on this machine: one reached
// through a local socket.
bool LocalConnection(Display* display) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&addr),
                  &len) != 0)
    return false;
  return addr.ss_family == AF_UNIX;
}

}  // namespace

bool X11Canvas::Open(Display* display, Window window, int w, int h) {
  Close();
  if (!display || w <= 0 || h <= 0 || !LocalConnection(display) ||
      !XShmQueryExtension(display))
    return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, window, &a) || !a.visual ||
      a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 ||
      a.visual->blue_mask != 0xFF || (a.depth != 24 && a.depth != 32))
    return false;
  XImage* image = XShmCreateImage(
      display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr,
      &shm_, static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!image) return false;
  if (image->bits_per_pixel != 32) {
    XDestroyImage(image);
    return false;
  }
  shm_.shmid = shmget(
      IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
      IPC_CREAT | 0600);
  if (shm_.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  shm_.shmaddr = image->data =
      static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
  shm_.readOnly = True;
  bool attached =
      shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &shm_);
  if (attached) XSync(display, False);  // attached before it is marked gone
  // Marked for removal now: the segment goes with the last process holding
  // it, however this one ends.
  shmctl(shm_.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  display_ = display;
  window_ = window;
  gc_ = XCreateGC(display, window, 0, nullptr);
  image_ = image;
  w_ = w;
  h_ = h;
  return true;
}

void X11Canvas::Close() {
  if (!image_) return;
  XShmDetach(display_, &shm_);
  XFreeGC(display_, gc_);
  image_->data = nullptr;
  XDestroyImage(image_);
  XSync(display_, False);  // the server has let go before the memory does
  shmdt(shm_.shmaddr);
  image_ = nullptr;
  gc_ = nullptr;
  display_ = nullptr;
}

uint32_t* X11Canvas::Pixels() const {
  return image_ ? reinterpret_cast<uint32_t*>(image_->data) : nullptr;
}

int X11Canvas::Pitch() const { return image_ ? image_->bytes_per_line / 4 : 0; }

void X11Canvas::Send(int x, int y, int w, int h) {
  if (!image_ || w <= 0 || h <= 0) return;
  XShmPutImage(display_, window_, gc_, image_, x, y, x, y,
               static_cast<unsigned>(w), static_cast<unsigned>(h), False);
}

void X11Canvas::Flush() {
  if (image_) XFlush(display_);
}
