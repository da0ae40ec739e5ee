// The files the headless run writes: the picture as shown (PNG), the colour
// numbers (PGM), the game state and the speaker log.

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

bool PcWriteScreenPng(const std::string& path) {
  std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
  PcRenderShown(rgb.data());
  return stbi_write_png(path.c_str(), kScreenWidth, kScreenHeight, 3,
                        rgb.data(), kScreenWidth * 3) != 0;
}

bool PcWritePixelsPgm(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "P5\n" << kScreenWidth << ' ' << kScreenHeight << "\n15\n";
  const uint8_t* video = PcVideoMemory();
  std::vector<char> bytes(kScreenWidth * kScreenHeight);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(video[i] & 15);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

bool PcWriteStateFile(const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  // No writer yet (no game started): the file is written, empty.
  PcWriteState(out);
  return static_cast<bool>(out.flush());
}

bool PcWriteSoundLog(const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  char line[64];
  for (const PcSoundEvent& e : PcHeadlessSoundLog()) {
    std::snprintf(line, sizeof line, "%" PRIu64 ".%03" PRIu64 " %d\n",
                  e.micros / 1000, e.micros % 1000, e.hz);
    out << line;
  }
  return static_cast<bool>(out.flush());
}
