// Reads a PNG and reports its size and how many pixels are not black, for
// the real-window test.
// usage: png_check FILE WIDTH HEIGHT MIN_NONBLACK  -> exit 0 when it holds
//        png_check --same A.png B.png             -> exit 0 when they are
//        png_check --sampled WINDOW.png FRAME.png -> exit 0 when the window
//                                                    shows FRAME (see Sampled)
//        png_check --count FILE R G B X Y W H     -> prints how many pixels
//                  of the box X Y W H have the colour R G B
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

// Two pictures the same, pixel for pixel: says how many differ, and where
// the first one is.
int Same(const char* a, const char* b) {
  int w[2] = {}, h[2] = {}, n = 0;
  unsigned char* img[2] = {stbi_load(a, &w[0], &h[0], &n, 3),
                           stbi_load(b, &w[1], &h[1], &n, 3)};
  int status = 0;
  if (!img[0] || !img[1]) {
    std::fprintf(stderr, "%s: not a readable PNG\n", img[0] ? b : a);
    status = 1;
  } else if (w[0] != w[1] || h[0] != h[1]) {
    std::printf("sizes differ: %dx%d and %dx%d\n", w[0], h[0], w[1], h[1]);
    status = 1;
  } else {
    long differ = 0, first = -1;
    for (long i = 0; i < static_cast<long>(w[0]) * h[0]; ++i) {
      bool same = img[0][i * 3] == img[1][i * 3] &&
                  img[0][i * 3 + 1] == img[1][i * 3 + 1] &&
                  img[0][i * 3 + 2] == img[1][i * 3 + 2];
      if (!same && first < 0) first = i;
      differ += !same;
    }
    if (differ) {
      std::printf("%ld of %dx%d pixels differ, the first at %ld,%ld\n", differ,
                  w[0], h[0], first % w[0], first / w[0]);
      status = 1;
    } else {
      std::printf("%dx%d, the same\n", w[0], h[0]);
    }
  }
  for (unsigned char* i : img)
    if (i) stbi_image_free(i);
  return status;
}

// A window's picture read at the middle of each frame pixel's place in the
// window's 4:3 box (the box the program lays out), against the 640 x 350
// frame: the same, pixel for pixel, for any nearest scaling of at least 2
// in each direction, however it rounds at the pixels' edges.
int Sampled(const char* window, const char* frame) {
  int ww = 0, wh = 0, fw = 0, fh = 0, n = 0;
  unsigned char* win = stbi_load(window, &ww, &wh, &n, 3);
  unsigned char* fr = stbi_load(frame, &fw, &fh, &n, 3);
  int status = 0;
  const int bw = std::min(ww, wh * 4 / 3), bh = bw * 3 / 4;
  const int bx = (ww - bw) / 2, by = (wh - bh) / 2;
  if (!win || !fr) {
    std::fprintf(stderr, "%s: not a readable PNG\n", win ? frame : window);
    status = 1;
  } else if (fw != 640 || fh != 350 || bw < 2 * fw || bh < 2 * fh) {
    std::printf("a frame of %dx%d in a box of %dx%d: not sampled\n", fw, fh, bw,
                bh);
    status = 1;
  } else {
    long differ = 0, first = -1;
    for (long i = 0; i < static_cast<long>(fw) * fh; ++i) {
      const long x = i % fw, y = i / fw;
      const long wx = bx + (2 * x + 1) * bw / (2 * fw);
      const long wy = by + (2 * y + 1) * bh / (2 * fh);
      const unsigned char* a = &win[(wy * ww + wx) * 3];
      const unsigned char* b = &fr[i * 3];
      const bool same = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
      if (!same && first < 0) first = i;
      differ += !same;
    }
    if (differ) {
      std::printf("%ld of %dx%d frame pixels differ, the first at %ld,%ld\n",
                  differ, fw, fh, first % fw, first / fw);
      status = 1;
    } else {
      std::printf("%dx%d frame in a %dx%d box, the same\n", fw, fh, bw, bh);
    }
  }
  if (win) stbi_image_free(win);
  if (fr) stbi_image_free(fr);
  return status;
}

// The pixels of one colour in a box of the picture (the part of the box
// outside the picture counts none).
int Count(char** arg) {
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(arg[0], &w, &h, &n, 3);
  if (!img) {
    std::fprintf(stderr, "%s: not a readable PNG\n", arg[0]);
    return 1;
  }
  int v[7];
  for (int i = 0; i < 7; ++i) v[i] = std::atoi(arg[i + 1]);
  long count = 0;
  for (int y = std::max(v[4], 0); y < std::min(v[4] + v[6], h); ++y)
    for (int x = std::max(v[3], 0); x < std::min(v[3] + v[5], w); ++x) {
      const unsigned char* p = img + (static_cast<long>(y) * w + x) * 3;
      count += p[0] == v[0] && p[1] == v[1] && p[2] == v[2];
    }
  stbi_image_free(img);
  std::printf("%ld\n", count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--same")
    return Same(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--sampled")
    return Sampled(argv[2], argv[3]);
  if (argc == 10 && std::string(argv[1]) == "--count") return Count(argv + 2);
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: png_check FILE WIDTH HEIGHT MIN_NONBLACK\n"
                 "       png_check --same A.png B.png\n"
                 "       png_check --sampled WINDOW.png FRAME.png\n"
                 "       png_check --count FILE R G B X Y W H\n");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(argv[1], &w, &h, &n, 3);
  if (!img) {
    std::fprintf(stderr, "%s: not a readable PNG\n", argv[1]);
    return 1;
  }
  long nonBlack = 0;
  for (long i = 0; i < static_cast<long>(w) * h; ++i)
    nonBlack += (img[i * 3] | img[i * 3 + 1] | img[i * 3 + 2]) != 0;
  stbi_image_free(img);
  std::printf("%s: %dx%d, %ld pixels not black\n", argv[1], w, h, nonBlack);
  return (w == std::atoi(argv[2]) && h == std::atoi(argv[3]) &&
          nonBlack >= std::atol(argv[4]))
             ? 0
             : 1;
}
