// Writing an output file whole or not at all, never through a link.

#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool RefuseOutputFile(const std::string& path, int error) {
  std::fprintf(stderr, "traxel: cannot write %s: %s\n", path.c_str(),
               std::strerror(error));
  return false;
}

namespace {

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

}  // namespace

// An output never writes through whatever is under its name. The bytes go
// to a fresh temporary file beside it, which is then renamed over the name:
// a symbolic link there is replaced, never followed, and so is a hard link
// to a file elsewhere (an open-and-truncate would rewrite that file too); a
// FIFO is replaced rather than waited on; a reader never sees half a file;
// and a directory under the name makes the rename fail. A failure is told on
// stderr, since the script goes on.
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
    if (fd < 0 && errno != EEXIST) return RefuseOutputFile(path, errno);
  }
  if (fd < 0) return RefuseOutputFile(path, EEXIST);
  bool ok = WriteAll(fd, bytes);
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return RefuseOutputFile(path, error);
  }
  return true;
}
