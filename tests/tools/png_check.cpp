// Reads a PNG and reports its size and how many pixels are not black, for
// the real-window test.
// usage: png_check FILE WIDTH HEIGHT MIN_NONBLACK  -> exit 0 when it holds
#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: png_check FILE WIDTH HEIGHT MIN_NONBLACK\n");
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
