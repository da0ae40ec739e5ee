// A build without X11 (x11_link.h): the window is never on X, and draws
// and sleeps through SDL alone.

#include "platform/sdl/x11_link.h"

// Empty, but it must be a complete type before the constructor and destructor below create and
// delete it.
struct X11Link::State {};

X11Link::X11Link() : s_(std::make_unique<State>()) {}
X11Link::~X11Link() = default;

bool X11Link::Attach(SDL_Window*) { return false; }
void X11Link::Detach() {}
bool X11Link::Attached() const { return false; }
int X11Link::ConnectionFd() const { return -1; }
bool X11Link::EventsQueued() const { return false; }
// Does not push SdlPresenter::Open to the surface, since Attached() is tested first.
bool X11Link::HasDirectRendering() const { return false; }
// Leaves both sizes untouched, so DrawableSize keeps what SDL reported.
bool X11Link::RealSize(int*, int*) const { return false; }
void X11Link::SetTitle(const std::string&, const std::string&) {}
void X11Link::SetBlackBackground() {}
void X11Link::ClearBackground() {}
// False sends UseSurface on to SDL's own window surface.
bool X11Link::OpenCanvas(int, int) { return false; }
void X11Link::CloseCanvas() {}
bool X11Link::CanvasOpen() const { return false; }
// Null is never drawn into: Present asks CanvasOpen() first.
uint32_t* X11Link::CanvasPixels() const { return nullptr; }
int X11Link::CanvasPitch() const { return 0; }
int X11Link::CanvasWidth() const { return 0; }
int X11Link::CanvasHeight() const { return 0; }
void X11Link::CanvasSend(int, int, int, int) {}
void X11Link::CanvasFlush() {}

bool X11WindowManaged() { return true; }
