// Build-time tool: draws the desktop icon from the game's own chaser picture
// on a piece of playfield, in the game's colours, at each icon size.
//
//   make_icon OUTDIR [N...]      writes OUTDIR/traxel-N.png for each size N
//                                (a multiple of 16; 16, 32, 48, 64, 128 and
//                                256 when none is given)
//   make_icon --ico FILE [N...]  writes one Windows icon FILE holding the
//                                same pictures, each stored as a PNG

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

// The icon at `size` pixels square: 3 bytes a pixel, or 4 with an opaque
// alpha when `channels` is 4. Colour numbers are shown through the default
// palette and DAC, as the game shows them before any fade.
std::vector<uint8_t> Picture(const std::vector<uint8_t>& cells, int size,
                             int channels) {
  uint8_t dac[768];
  PcDefaultDac(dac);
  const uint8_t* palette = PcDefaultPaletteRegisters();
  int scale = size / kCells;
  std::vector<uint8_t> pixels(size * size * channels, 0xFF);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t* entry =
          &dac[palette[cells[(y / scale) * kCells + x / scale]] * 3];
      for (int k = 0; k < 3; ++k)
        pixels[(y * size + x) * channels + k] = PcScale6To8(entry[k]);
    }
  }
  return pixels;
}

void Append(void* context, void* data, int size) {
  auto* bytes = static_cast<std::string*>(context);
  bytes->append(static_cast<const char*>(data), size);
}

void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(char(value >> (8 * i)));
}

// A Windows icon file: its directory, one entry a size, then each picture
// as a PNG file (an icon may hold PNG images as they are).
bool WriteIco(const std::string& path, const std::vector<uint8_t>& cells,
              const std::vector<int>& sizes) {
  std::vector<std::string> images;
  for (int size : sizes) {
    std::vector<uint8_t> rgba = Picture(cells, size, 4);
    std::string png;
    if (!stbi_write_png_to_func(Append, &png, size, size, 4, rgba.data(),
                                size * 4))
      return false;
    images.push_back(std::move(png));
  }
  std::string ico;
  PutLe(&ico, 0, 2);  // reserved
  PutLe(&ico, 1, 2);  // an icon
  PutLe(&ico, static_cast<uint32_t>(sizes.size()), 2);
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int side = sizes[i] == 256 ? 0 : sizes[i];  // 0 stands for 256
    PutLe(&ico, side, 1);
    PutLe(&ico, side, 1);
    PutLe(&ico, 0, 1);   // no palette
    PutLe(&ico, 0, 1);   // reserved
    PutLe(&ico, 1, 2);   // planes
    PutLe(&ico, 32, 2);  // bits a pixel
    PutLe(&ico, static_cast<uint32_t>(images[i].size()), 4);
    PutLe(&ico, offset, 4);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const std::string& png : images) ico += png;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written =
      std::fwrite(ico.data(), 1, ico.size(), file) == ico.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ico = argc >= 2 && std::string(argv[1]) == "--ico";
  const int first = ico ? 2 : 1;  // the output, then the sizes
  if (argc < first + 1) {
    std::fputs(
        "usage: make_icon OUTDIR [SIZE...]\n"
        "       make_icon --ico FILE [SIZE...]\n",
        stderr);
    return 2;
  }
  const std::string output = argv[first];
  std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
  if (argc > first + 1) sizes.clear();
  for (int i = first + 1; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    // A Windows icon's pictures are at most 256 pixels square.
    const int largest = ico ? 256 : 1024;
    if (size < kCells || size > largest || size % kCells != 0) {
      std::fprintf(stderr,
                   "make_icon: %s is not a size (16 to %d, a "
                   "multiple of 16)\n",
                   argv[i], largest);
      return 2;
    }
    sizes.push_back(size);
  }
  std::vector<uint8_t> cells = Design();
  if (ico) {
    if (!WriteIco(output, cells, sizes)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", output.c_str());
      return 1;
    }
    return 0;
  }
  for (int size : sizes) {
    std::vector<uint8_t> rgb = Picture(cells, size, 3);
    std::string path = output + "/traxel-" + std::to_string(size) + ".png";
    if (!stbi_write_png(path.c_str(), size, size, 3, rgb.data(), size * 3)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
