// Preloaded into the game by the window tests: notes which way each present
// reaches the X server, one line per kind the first time it is seen, into
// the file PRESENT_SPY_LOG names:
//   canvas    memory shared with the X server (XShmPutImage called by the
//             program itself: SDL's window surface makes that call too)
//   surface   SDL's window surface (SDL_UpdateWindowSurface[Rects])
//   texture   SDL's renderer (SDL_RenderPresent)
// Each call goes on to the real function. Only pointers pass through, so
// the calls are declared here by the arguments' sizes alone.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Note(const char* kind, bool* seen) {
  if (*seen) return;
  *seen = true;
  const char* path = std::getenv("PRESENT_SPY_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", kind);
    std::fclose(f);
  }
}

// The call came from inside SDL.
bool FromSdl(void* caller) {
  Dl_info info{};
  return dladdr(caller, &info) && info.dli_fname &&
         std::strstr(info.dli_fname, "libSDL2");
}

bool canvasSeen = false, surfaceSeen = false, textureSeen = false;

}  // namespace

extern "C" {

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image,
                 int srcX, int srcY, int dstX, int dstY, unsigned width,
                 unsigned height, int sendEvent) {
  static auto real =
      Next<int (*)(void*, unsigned long, void*, void*, int, int, int, int,
                   unsigned, unsigned, int)>("XShmPutImage");
  if (!FromSdl(__builtin_return_address(0))) Note("canvas", &canvasSeen);
  return real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width,
              height, sendEvent);
}

int SDL_UpdateWindowSurface(void* window) {
  static auto real = Next<int (*)(void*)>("SDL_UpdateWindowSurface");
  Note("surface", &surfaceSeen);
  return real(window);
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int n) {
  static auto real =
      Next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
  Note("surface", &surfaceSeen);
  return real(window, rects, n);
}

void SDL_RenderPresent(void* renderer) {
  static auto real = Next<void (*)(void*)>("SDL_RenderPresent");
  Note("texture", &textureSeen);
  real(renderer);
}

}  // extern "C"
