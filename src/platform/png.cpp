// The PNG writer of the outputs and the screenshots.

#include "platform/png.h"

#include <cerrno>

#include "platform/output_file.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

namespace {

// The encoder hands over its output through this callback; `context` is the string PcWritePng
// passes in, and appending keeps the bytes in order.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

bool PcWritePng(const std::string& path, int width, int height,
                const uint8_t* rgb) {
  std::string png;
  // Rows are packed without padding: a width of 640 means 1920 bytes from one row to the next.
  if (width < 1 || height < 1 ||
      stbi_write_png_to_func(AppendBytes, &png, width, height, 3, rgb,
                             width * 3) == 0) {
    return RefuseOutputFile(path, ENOMEM);
  }
  // Reached only with the complete picture encoded in memory.
  return WriteOutputFile(path, png);
}
