// The settings file: where it lives, its text, reading it defensively (it
// is the user's to edit, so anything may be found there) and replacing it
// so that a crash never leaves half a file.
//
// Index: the path; the text; reading; writing.

#include "platform/config.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/blanks.h"
#include "platform/os/files.h"
#include "platform/os/places.h"

namespace {

constexpr const char* kFileName = "traxel.conf";
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxLineChars = 200;

}  // namespace

// ---- The path ----

std::string PcConfigPath() {
  const std::string dir = PcConfigDirectory();
  return dir.empty() ? "" : dir + "/" + kFileName;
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
  // Only a regular file is read, and a FIFO put in its place cannot hold
  // the start up. One byte past the limit is asked for: a file whose size
  // the system does not know in advance is measured by what it gives.
  std::string text;
  PcReadFailure failure;
  if (!PcReadSmallFile(path, kMaxFileBytes + 1, &text, &failure)) {
    if (failure.kind == PcReadFailure::Directory)
      *warning = ignoring + "it is a directory";
    else if (failure.kind == PcReadFailure::NotRegular)
      *warning = ignoring + "not a regular file";
    else if (failure.kind != PcReadFailure::Missing)
      *warning = ignoring + failure.reason;
    return {};
  }
  if (text.size() > kMaxFileBytes) *warning = ignoring + "larger than 64 KiB";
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

// The directory named in messages: "." for a bare name.
std::string TargetDirectory(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return slash == std::string::npos ? "." : target.substr(0, slash);
}

}  // namespace

bool PcWriteConfig(const std::string& path, const PcConfig& config,
                   std::string* error) {
  if (path.empty()) {
    *error = "no home directory to keep the settings in";
    return false;
  }
  // A settings file kept elsewhere and linked here stays linked: the file
  // it names is replaced, not the link (linked to the null device, nothing
  // is kept). A file made read-only is the user's way of keeping it as it
  // is. The directories it belongs in are made when missing.
  PcReplacePolicy policy;
  policy.followLink = true;
  policy.keepMode = true;
  policy.keepReadOnly = true;
  policy.makeDirectories = true;
  policy.nullDiscards = true;
  PcReplaceResult r;
  if (PcReplaceFile(path, PcFormatConfig(config), policy, &r)) return true;
  switch (r.stage) {
    case PcReplaceResult::FollowLink:
      *error = "cannot follow the link " + path + ": " + r.reason;
      break;
    case PcReplaceResult::NotRegular:
      *error = "cannot replace " + r.target + ": " + r.reason;
      break;
    case PcReplaceResult::ReadOnly:
      *error = r.target + " is read-only: left as it is";
      break;
    case PcReplaceResult::MakeDirectory:
      *error = r.reason;
      break;
    case PcReplaceResult::CreateTemporary:
      *error = "cannot write in " + TargetDirectory(r.target) + ": " + r.reason;
      break;
    case PcReplaceResult::Write:
      *error = "cannot write " + r.temporary + ": " + r.reason;
      break;
    case PcReplaceResult::Replace:
    case PcReplaceResult::None:
      *error = "cannot replace " + r.target + ": " + r.reason;
      break;
  }
  return false;
}
