// The settings file: where it lives, its text, reading it defensively (it
// is the user's to edit, so anything may be found there) and replacing it
// so that a crash never leaves half a file.
//
// Index: the path; the text; reading; writing.

#include "platform/config.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/blanks.h"

namespace {

constexpr const char* kFileName = "traxel.conf";
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxLineChars = 200;

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

// ---- The path ----

std::string PcConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is invalid by the XDG rules and is ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/traxel/" + kFileName;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return "";
  return std::string(home) + "/.config/traxel/" + kFileName;
}

// ---- The text ----
namespace {

struct NumberKey {
  const char* name;
  int minimum, maximum;
};
constexpr NumberKey kWidth{"window_width", 100, 16384};
constexpr NumberKey kHeight{"window_height", 100, 16384};
constexpr NumberKey kX{"window_x", -16384, 16384};
constexpr NumberKey kY{"window_y", -16384, 16384};
constexpr NumberKey kVolume{"volume", 0, 100};

// A whole number in the key's range, nothing else: no sign but a minus, no
// blanks inside, no trailing text.
bool ParseNumber(std::string_view value, const NumberKey& key, int* out,
                 std::string* why) {
  long long n = 0;
  const char* end = value.data() + value.size();
  auto [stop, error] = std::from_chars(value.data(), end, n);
  if (value.empty() || error != std::errc() || stop != end || n < key.minimum ||
      n > key.maximum) {
    *why = std::string(key.name) + " must be a whole number from " +
           std::to_string(key.minimum) + " to " + std::to_string(key.maximum);
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

bool ParseSwitch(std::string_view value, const char* name, bool* out,
                 std::string* why) {
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (value == yes) {
      *out = true;
      return true;
    }
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (value == no) {
      *out = false;
      return true;
    }
  }
  *why = std::string(name) + " must be yes or no";
  return false;
}

}  // namespace

std::string PcFormatConfig(const PcConfig& c) {
  std::string text =
      "# TRAXEL's window and sound, written when the game ends. Options on\n"
      "# the command line win over these for the run they are given to.\n";
  auto line = [&](const char* key, const std::string& value) {
    text += std::string(key) + " = " + value + "\n";
  };
  if (c.hasWindowSize) {
    line(kWidth.name, std::to_string(c.windowWidth));
    line(kHeight.name, std::to_string(c.windowHeight));
  }
  if (c.hasWindowPosition) {
    line(kX.name, std::to_string(c.windowX));
    line(kY.name, std::to_string(c.windowY));
  }
  if (c.hasFullscreen) line("fullscreen", c.fullscreen ? "yes" : "no");
  if (c.hasMute) line("mute", c.mute ? "yes" : "no");
  if (c.hasVolume) line(kVolume.name, std::to_string(c.volume));
  return text;
}

bool PcParseConfig(const std::string& text, PcConfig* config, std::string* why,
                   std::string* skipped) {
  PcConfig c;
  bool hasWidth = false, hasHeight = false, hasX = false, hasY = false;
  std::string_view rest = text;
  for (int number = 1; !rest.empty(); ++number) {
    const std::size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view{}
                                         : rest.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string at = "line " + std::to_string(number) + ": ";
    if (line.size() > kMaxLineChars) {
      *why =
          at + "longer than " + std::to_string(kMaxLineChars) + " characters";
      return false;
    }
    for (char ch : line) {
      const unsigned char u = static_cast<unsigned char>(ch);
      if ((u < 32 && ch != '\t') || u == 127) {
        *why = at + "not text (a control character)";
        return false;
      }
    }
    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      *why = at + "not a \"key = value\" line";
      return false;
    }
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    const std::string_view value = TrimBlanks(line.substr(eq + 1));
    std::string problem;
    bool ok = true;
    if (key == kWidth.name) {
      ok = ParseNumber(value, kWidth, &c.windowWidth, &problem);
      hasWidth = true;
    } else if (key == kHeight.name) {
      ok = ParseNumber(value, kHeight, &c.windowHeight, &problem);
      hasHeight = true;
    } else if (key == kX.name) {
      ok = ParseNumber(value, kX, &c.windowX, &problem);
      hasX = true;
    } else if (key == kY.name) {
      ok = ParseNumber(value, kY, &c.windowY, &problem);
      hasY = true;
    } else if (key == "fullscreen") {
      ok = ParseSwitch(value, "fullscreen", &c.fullscreen, &problem);
      c.hasFullscreen = true;
    } else if (key == "mute") {
      ok = ParseSwitch(value, "mute", &c.mute, &problem);
      c.hasMute = true;
    } else if (key == kVolume.name) {
      ok = ParseNumber(value, kVolume, &c.volume, &problem);
      c.hasVolume = true;
    } else if (key.empty()) {
      ok = false;
      problem = "a value without a key";
    } else if (skipped && skipped->empty()) {
      // Perhaps a later version's setting, perhaps a typing slip: said, and
      // passed over.
      *skipped = at + "unknown setting \"" + std::string(key) + "\" skipped";
    }
    if (!ok) {
      *why = at + problem;
      return false;
    }
  }
  // Half a size or half a place cannot be used.
  if (hasWidth != hasHeight || hasX != hasY) {
    *why = hasWidth != hasHeight ? "window_width and window_height go together"
                                 : "window_x and window_y go together";
    return false;
  }
  c.hasWindowSize = hasWidth;
  c.hasWindowPosition = hasX;
  *config = c;
  return true;
}

// ---- Reading ----

PcConfig PcReadConfig(const std::string& path, std::string* warning) {
  warning->clear();
  if (path.empty()) return {};
  const std::string ignoring = "ignoring " + path + ": ";
  // Non-blocking, so a FIFO put in its place cannot hold the start up.
  const int fd =
      open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) *warning = ignoring + Reason(errno);
    return {};
  }
  std::string text;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    *warning = ignoring + Reason(errno);
  } else if (S_ISDIR(info.st_mode)) {
    *warning = ignoring + "it is a directory";
  } else if (!S_ISREG(info.st_mode)) {
    *warning = ignoring + "not a regular file";
  } else {
    // Read one byte past the limit: a file whose size the system does not
    // know in advance is measured by what it gives.
    char buffer[4096];
    while (text.size() <= kMaxFileBytes) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *warning = ignoring + Reason(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    if (warning->empty() && text.size() > kMaxFileBytes)
      *warning = ignoring + "larger than 64 KiB";
  }
  close(fd);
  if (!warning->empty()) return {};
  PcConfig config;
  std::string why, skipped;
  if (!PcParseConfig(text, &config, &why, &skipped)) {
    *warning = ignoring + why;
    return {};
  }
  if (!skipped.empty()) *warning = path + ": " + skipped;
  return config;
}

// ---- Writing ----
namespace {

// Makes the directory `dir` if it is missing: the missing ones above it
// private (0700), as XDG's base directories are, the game's own 0755.
bool MakeDirectories(const std::string& dir, std::string* error) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    *error = dir + " is not a directory";
    return false;
  }
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot make " + part + ": " + Reason(errno);
      return false;
    }
  }
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = "cannot make " + dir + ": " + Reason(errno);
    return false;
  }
  return true;
}

bool WriteWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

bool PcWriteConfig(const std::string& path, const PcConfig& config,
                   std::string* error) {
  if (path.empty()) {
    *error = "no home directory to keep the settings in";
    return false;
  }
  std::string target = path;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // A settings file kept elsewhere and linked here stays linked: the
    // file it names is replaced, not the link.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) {
      *error = "cannot follow the link " + path + ": " + Reason(errno);
      return false;
    }
    target = resolved;
    std::free(resolved);
  }
  // A file made read-only is the user's way of keeping it as it is.
  struct stat old {};
  const bool hadOld = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (hadOld && access(target.c_str(), W_OK) != 0) {
    *error = target + " is read-only: left as it is";
    return false;
  }
  const std::size_t slash = target.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : target.substr(0, slash);
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir, error))
    return false;

  // Beside the file, so the rename is atomic; O_EXCL never follows or
  // reuses what is there, and a left-over of a killed run with the same
  // process id is cleared once.
  const std::string temp = target + ".tmp-" + std::to_string(getpid());
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(temp.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
    fd = open(temp.c_str(), flags, 0644);
  if (fd < 0) {
    *error = "cannot write in " + dir + ": " + Reason(errno);
    return false;
  }
  // The file keeps the permissions it had.
  bool ok = !hadOld || fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteWhole(fd, PcFormatConfig(config)) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    *error = "cannot write " + temp + ": " + Reason(errno);
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    *error = "cannot replace " + target + ": " + Reason(errno);
    unlink(temp.c_str());
    return false;
  }
  // The rename made durable; the file is whole either way.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}
