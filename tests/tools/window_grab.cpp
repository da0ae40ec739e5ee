// Reads a window's picture back from the X server and says where the game's
// picture lies in it: "WIDTH HEIGHT X Y W H" (the window's size, then the
// box of its pixels that are not black), the mean brightness (for a dimmed
// picture) and how many pixels of the middle third are white (a dimmed
// picture has none: the pause's label).
//   window_grab WINDOW_ID [OUT.png]   (OUT.png: the window's picture too)
//   window_grab --unfocus     (takes the keyboard focus away from every window)
//   window_grab --destroy WINDOW_ID   (destroys another client's window)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_grab WINDOW_ID\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "window_grab: no display\n");
    return 2;
  }
  if (std::string(argv[1]) == "--unfocus") {
    XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return 0;
  }
  if (std::string(argv[1]) == "--destroy" && argc == 3) {
    XDestroyWindow(dpy, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return 0;
  }
  Window w = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, w, &a)) return 2;
  XImage* img = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return 2;
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  double sum = 0;
  long n = 0, white = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      int r = static_cast<int>((p >> 16) & 255),
          g = static_cast<int>((p >> 8) & 255), b = static_cast<int>(p & 255);
      if (r + g + b > 24) {
        x0 = x < x0 ? x : x0;
        y0 = y < y0 ? y : y0;
        x1 = x > x1 ? x : x1;
        y1 = y > y1 ? y : y1;
      }
      sum += r + g + b;
      ++n;
      if (r >= 250 && g >= 250 && b >= 250 && x >= a.width / 3 &&
          x < a.width * 2 / 3 && y >= a.height / 3 && y < a.height * 2 / 3)
        ++white;
    }
  if (argc == 3) {
    std::vector<unsigned char> rgb(static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        unsigned long p = XGetPixel(img, x, y);
        unsigned char* o = &rgb[(static_cast<size_t>(y) * a.width + x) * 3];
        o[0] = static_cast<unsigned char>(p >> 16);
        o[1] = static_cast<unsigned char>(p >> 8);
        o[2] = static_cast<unsigned char>(p);
      }
    stbi_write_png(argv[2], a.width, a.height, 3, rgb.data(), a.width * 3);
  }
  std::printf("%d %d %d %d %d %d %.0f %ld\n", a.width, a.height, x0, y0,
              x1 - x0 + 1, y1 - y0 + 1, n ? sum / n : 0.0, white);
  XDestroyImage(img);
  XCloseDisplay(dpy);
  return 0;
}
