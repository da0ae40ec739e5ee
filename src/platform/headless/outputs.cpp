// The files the headless run writes: the picture as shown (PNG), the colour
// numbers (PGM), the game state and the speaker log.
//
// Index: Writing a file | The four outputs | Checking a script's outputs

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/headless/script.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

// ---- Writing a file ----
// An output never writes through whatever is under its name. The bytes go
// to a fresh temporary file beside it, which is then renamed over the name:
// a symbolic link there is replaced, never followed, and so is a hard link
// to a file elsewhere (an open-and-truncate would rewrite that file too); a
// FIFO is replaced rather than waited on; a reader never sees half a file;
// and a directory under the name makes the rename fail. A failure is told on
// stderr, since the script goes on.
namespace {

bool Refuse(const std::string& path, int error) {
  std::fprintf(stderr, "traxel: cannot write %s: %s\n", path.c_str(),
               std::strerror(error));
  return false;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool WriteOutputFile(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? path : path.substr(slash + 1);
  // Hidden and with a suffix no script output name can have (those never
  // begin with a dot), so it never takes the place of another output.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "." + base + ".tmp-" + std::to_string(getpid()) + "-" +
           std::to_string(attempt);
    fd = open(temp.c_str(),
              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Refuse(path, errno);
  }
  if (fd < 0) return Refuse(path, EEXIST);
  bool ok = WriteAll(fd, bytes);
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return Refuse(path, error);
  }
  return true;
}

void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

bool PcWritePng(const std::string& path, int width, int height,
                const uint8_t* rgb) {
  std::string png;
  if (width < 1 || height < 1 ||
      stbi_write_png_to_func(AppendBytes, &png, width, height, 3, rgb,
                             width * 3) == 0) {
    return Refuse(path, ENOMEM);
  }
  return WriteOutputFile(path, png);
}

// ---- The four outputs ----

bool PcWriteScreenPng(const std::string& path) {
  std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
  PcRenderShown(rgb.data());
  return PcWritePng(path, kScreenWidth, kScreenHeight, rgb.data());
}

bool PcWritePixelsPgm(const std::string& path) {
  std::string pgm = "P5\n" + std::to_string(kScreenWidth) + ' ' +
                    std::to_string(kScreenHeight) + "\n15\n";
  const uint8_t* video = PcVideoMemory();
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
    pgm += static_cast<char>(video[i] & 15);
  return WriteOutputFile(path, pgm);
}

bool PcWriteStateFile(const std::string& path) {
  // No writer yet (no game started): the file is written, empty.
  std::ostringstream out;
  PcWriteState(out);
  return WriteOutputFile(path, out.str());
}

bool PcWriteSoundLog(const std::string& path) {
  std::string log;
  char line[64];
  for (const PcSoundEvent& e : PcHeadlessSoundLog()) {
    std::snprintf(line, sizeof line, "%" PRIu64 ".%03" PRIu64 " %d\n",
                  e.micros / 1000, e.micros % 1000, e.hz);
    log += line;
  }
  return WriteOutputFile(path, log);
}

// ---- Checking a script's outputs ----

bool CheckScriptOutputs(const Script& script, std::string* error) {
  for (const ScriptCommand& cmd : script.commands) {
    if (cmd.file.empty()) continue;
    struct stat info;
    if (lstat(cmd.file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      *error = "line " + std::to_string(cmd.line) + ": \"" + cmd.file +
               "\" is a directory, not a file that can be written";
      return false;
    }
  }
  return true;
}
