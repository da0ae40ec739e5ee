// Golden crops: small PGM pictures of colour numbers kept beside the tests
// that compare a part of the screen with them, pixel for pixel.
//
// Format: P5, a "# at X Y" comment giving the crop's place on the screen,
// width, height, max 15, then the colour numbers row by row.
// TRAXEL_UPDATE_GOLDEN=1 makes the tests write their crops instead.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"

struct GoldenCrop {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint8_t> pixels;
};

inline bool UpdatingGolden() {
  return std::getenv("TRAXEL_UPDATE_GOLDEN") != nullptr;
}

inline bool WriteGoldenPgm(const std::string& path, const GoldenCrop& crop) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n# at " << crop.x << " " << crop.y << "\n"
      << crop.w << " " << crop.h << "\n15\n";
  out.write(reinterpret_cast<const char*>(crop.pixels.data()),
            static_cast<std::streamsize>(crop.pixels.size()));
  return static_cast<bool>(out);
}

inline bool ReadGoldenPgm(const std::string& path, GoldenCrop* crop) {
  std::ifstream in(path, std::ios::binary);
  std::string magic, hash, at;
  int maxValue = 0;
  if (!(in >> magic >> hash >> at >> crop->x >> crop->y >> crop->w >> crop->h >>
        maxValue)) {
    return false;
  }
  if (magic != "P5" || hash != "#" || at != "at" || maxValue != 15) {
    return false;
  }
  in.get();
  crop->pixels.resize(static_cast<size_t>(crop->w) * crop->h);
  in.read(reinterpret_cast<char*>(crop->pixels.data()),
          static_cast<std::streamsize>(crop->pixels.size()));
  return static_cast<bool>(in);
}

// The inclusive box (x1, y1)-(x2, y2) of a 640 x 350 picture of colour
// numbers (video memory when `screen` is null).
inline GoldenCrop CropOf(int x1, int y1, int x2, int y2,
                         const uint8_t* screen = nullptr) {
  if (screen == nullptr) screen = PcVideoMemory();
  GoldenCrop crop{x1, y1, x2 - x1 + 1, y2 - y1 + 1, {}};
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      crop.pixels.push_back(screen[y * kScreenWidth + x]);
    }
  }
  return crop;
}

// Pixels where `got` differs from `want` (both the same size).
inline int GoldenDifferences(const GoldenCrop& want, const GoldenCrop& got) {
  int differ = 0;
  for (size_t i = 0; i < want.pixels.size() && i < got.pixels.size(); ++i) {
    differ += got.pixels[i] != want.pixels[i];
  }
  return differ + (want.pixels.size() != got.pixels.size() ? 1 : 0);
}
