// Screenshots as shown (screenshot.h): the shown frame through the window's
// own scaler, encoded in memory, then written whole.

#include "platform/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/frame.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

// `context` is the vector passed as &png below; the bytes are copied because stb_image_write frees
// its buffer after the call.
void Append(void* context, void* data, int size) {
  auto* png = static_cast<std::vector<unsigned char>*>(context);
  auto* bytes = static_cast<unsigned char*>(data);
  png->insert(png->end(), bytes, bytes + size);
}

// Writes a sibling `.part` file and renames it over `path`, so a failure leaves any earlier file
// there untouched.
bool WriteWhole(const std::string& path,
                const std::vector<unsigned char>& bytes) {
  std::string temp = path + ".part";
  // O_TRUNC drops what an interrupted run left; O_NOFOLLOW makes the open fail if the name is a
  // symbolic link.
  int fd = open(temp.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than asked, so the next one resumes at `done`.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Closed first, so the descriptor is released even after a short write; close can also report a
  // late write error.
  bool ok = close(fd) == 0 && done == bytes.size();
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

bool PcWriteShownPng(const std::string& path, int width, int height) {
  if (width < 1 || height < 1) return false;
  ShownFrame frame;
  const FrameRects& all =
      frame.Update(PcVideoMemory(), PcPaletteRegisters(), PcDacTable());
  CrispScaler scaler;
  scaler.Configure(width, height);
  // Widened before multiplying, so the product is not computed in int.
  std::vector<uint32_t> scaled(static_cast<size_t>(width) * height);
  scaler.Scale(frame.Pixels(), all, scaled.data(), width);
  std::vector<unsigned char> rgb(scaled.size() * 3);
  for (size_t i = 0; i < scaled.size(); ++i) {
    // Red first, top byte dropped: 0x00112233 becomes 11 22 33.
    rgb[i * 3 + 0] = static_cast<unsigned char>(scaled[i] >> 16);
    rgb[i * 3 + 1] = static_cast<unsigned char>(scaled[i] >> 8);
    rgb[i * 3 + 2] = static_cast<unsigned char>(scaled[i]);
  }
  std::vector<unsigned char> png;
  if (!stbi_write_png_to_func(Append, &png, width, height, 3, rgb.data(),
                              width * 3))
    return false;
  return WriteWhole(path, png);
}
