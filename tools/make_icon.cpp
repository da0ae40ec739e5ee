// Build-time tool: draws the desktop icon from the game's own chaser picture
// on a piece of playfield, in the game's colours, at each icon size.
//
//   make_icon OUTDIR [N...]   writes OUTDIR/traxel-N.png for each size N
//                             (a multiple of 16; 16, 32, 48, 64, 128 and
//                             256 when none is given)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/images.h"
#include "platform/backend.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

constexpr int kCells = 16;  // the icon is drawn on 16 x 16 game pixels

// The design in colour numbers: the blue frame of claimed ground around the
// red field, and the chaser (white where its picture is set) in the middle.
std::vector<uint8_t> Design() {
  std::vector<uint8_t> cells(kCells * kCells, 1);
  for (int y = 1; y < kCells - 1; ++y)
    for (int x = 1; x < kCells - 1; ++x) cells[y * kCells + x] = 4;
  const uint8_t* chaser = ChaserImage;
  int w = (chaser[0] | chaser[1] << 8) + 1;
  int h = (chaser[2] | chaser[3] << 8) + 1;
  int left = (kCells - w + 1) / 2, top = (kCells - h + 1) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (chaser[4 + y * w + x] != 0 && top + y < kCells - 1 &&
          left + x < kCells - 1)
        cells[(top + y) * kCells + left + x] = 15;
  return cells;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: make_icon OUTDIR [SIZE...]\n", stderr);
    return 2;
  }
  std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
  if (argc > 2) sizes.clear();
  for (int i = 2; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    if (size < kCells || size > 1024 || size % kCells != 0) {
      std::fprintf(stderr,
                   "make_icon: %s is not a size (16 to 1024, a "
                   "multiple of 16)\n",
                   argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  // Colour numbers shown through the default palette and DAC, as the game
  // shows them before any fade.
  uint8_t dac[768];
  PcDefaultDac(dac);
  const uint8_t* palette = PcDefaultPaletteRegisters();
  std::vector<uint8_t> cells = Design();
  for (int size : sizes) {
    int scale = size / kCells;
    std::vector<uint8_t> rgb(size * size * 3);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const uint8_t* entry =
            &dac[palette[cells[(y / scale) * kCells + x / scale]] * 3];
        for (int k = 0; k < 3; ++k)
          rgb[(y * size + x) * 3 + k] = PcScale6To8(entry[k]);
      }
    }
    std::string path =
        std::string(argv[1]) + "/traxel-" + std::to_string(size) + ".png";
    if (!stbi_write_png(path.c_str(), size, size, 3, rgb.data(), size * 3)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
