// Screenshots as shown (screenshot.h): the shown frame through the window's
// own scaler, written by the outputs' PNG writer.

#include "platform/present/screenshot.h"

#include <vector>

#include "platform/backend.h"
#include "platform/png.h"
#include "platform/present/frame.h"

// A new ShownFrame has nothing to compare with and a newly configured scaler has scaled nothing
// yet, so this one pass converts and scales the whole picture.
bool PcWriteShownPng(const std::string& path, int width, int height) {
  if (width < 1 || height < 1) return false;
  ShownFrame frame;
  const FrameRects& all =
      frame.Update(PcVideoMemory(), PcPaletteRegisters(), PcDacTable());
  CrispScaler scaler;
  scaler.Configure(width, height);
  // Widened to size_t before the multiplication, so a large picture does not overflow an int.
  std::vector<uint32_t> scaled(static_cast<size_t>(width) * height);
  scaler.Scale(FrameSource(frame), all, scaled.data(), width);
  std::vector<uint8_t> rgb(scaled.size() * 3);
  // Each 0xFFRRGGBB pixel becomes three bytes, red first, and its top byte is dropped: 0xFF102030
  // gives 10 20 30.
  for (size_t i = 0; i < scaled.size(); ++i) {
    rgb[i * 3 + 0] = static_cast<uint8_t>(scaled[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(scaled[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(scaled[i]);
  }
  return PcWritePng(path, width, height, rgb.data());
}

bool PcWriteScreenPng(const std::string& path) {
  std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
  PcRenderShown(rgb.data());
  return PcWritePng(path, kScreenWidth, kScreenHeight, rgb.data());
}
