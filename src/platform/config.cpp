// The settings file: where it lives, its text, reading it defensively (it
// is the user's to edit, so anything may be found there) and replacing it
// so that a crash never leaves half a file.
//
// Index: the path; the text; reading; writing.

#include "platform/config.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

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
      "# TRAXEL's window and sound as the last game left them, written when\n"
      "# it ends. Options on the command line win over these, and the window\n"
      "# and sound they set are kept here for the runs after.\n";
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

namespace {

// One line of the file: its key and value when it has them, else `problem`
// says why not (empty for a blank line or a comment).
struct Line {
  std::string_view key, value;
  std::string problem;
};

Line ReadLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxLineChars)
    return {
        {}, {}, "longer than " + std::to_string(kMaxLineChars) + " characters"};
  for (char ch : line) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if ((u < 32 && ch != '\t') || u == 127)
      return {{}, {}, "not text (a control character)"};
  }
  line = TrimBlanks(line);
  if (line.empty() || line.front() == '#') return {};
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos)
    return {{}, {}, "not a \"key = value\" line"};
  Line l{TrimBlanks(line.substr(0, eq)), TrimBlanks(line.substr(eq + 1)), ""};
  if (l.key.empty()) l.problem = "a value without a key";
  return l;
}

// Calls `each(number, text)` for every line, its end cut off.
template <typename Each>
void ForEachLine(std::string_view rest, Each each) {
  for (int number = 1; !rest.empty(); ++number) {
    const std::size_t eol = rest.find('\n');
    each(number, rest.substr(0, eol));
    rest = eol == std::string_view::npos ? std::string_view{}
                                         : rest.substr(eol + 1);
  }
}

}  // namespace

bool PcParseConfig(const std::string& text, PcConfig* config, std::string* why,
                   std::string* skipped) {
  // A NUL is no hand-edited text: the file is something else.
  if (text.find('\0') != std::string::npos) {
    *why = "not a text file";
    return false;
  }
  PcConfig c;
  bool hasWidth = false, hasHeight = false, hasX = false, hasY = false;
  int bad = 0;
  // A bad line is passed over alone; the first is said.
  auto badLine = [&](int number, const std::string& problem) {
    if (bad++ == 0) *why = "line " + std::to_string(number) + ": " + problem;
  };
  ForEachLine(text, [&](int lineNumber, std::string_view raw) {
    const Line line = ReadLine(raw);
    const std::string at = "line " + std::to_string(lineNumber) + ": ";
    if (!line.problem.empty()) return badLine(lineNumber, line.problem);
    const std::string_view key = line.key, value = line.value;
    if (key.empty()) return;  // blank or a comment
    // A value is taken only when it is good; a bad one leaves the setting
    // as the lines before it left it.
    std::string problem;
    int n = 0;
    bool on = false;
    auto number = [&](const NumberKey& k, int* to, bool* given) {
      if (!ParseNumber(value, k, &n, &problem)) return;
      *to = n;
      *given = true;
    };
    auto onOff = [&](const char* name, bool* to, bool* given) {
      if (!ParseSwitch(value, name, &on, &problem)) return;
      *to = on;
      *given = true;
    };
    if (key == kWidth.name) {
      number(kWidth, &c.windowWidth, &hasWidth);
    } else if (key == kHeight.name) {
      number(kHeight, &c.windowHeight, &hasHeight);
    } else if (key == kX.name) {
      number(kX, &c.windowX, &hasX);
    } else if (key == kY.name) {
      number(kY, &c.windowY, &hasY);
    } else if (key == "fullscreen") {
      onOff("fullscreen", &c.fullscreen, &c.hasFullscreen);
    } else if (key == "mute") {
      onOff("mute", &c.mute, &c.hasMute);
    } else if (key == kVolume.name) {
      number(kVolume, &c.volume, &c.hasVolume);
    } else if (skipped && skipped->empty()) {
      // Perhaps a later version's setting, perhaps a typing slip: said, and
      // passed over.
      *skipped = at + "unknown setting \"" + std::string(key) + "\" skipped";
    }
    if (!problem.empty()) badLine(lineNumber, problem);
  });
  // Half a size or half a place cannot be used: it is passed over.
  if (hasWidth != hasHeight || hasX != hasY) {
    if (bad++ == 0)
      *why = hasWidth != hasHeight
                 ? "window_width and window_height go together"
                 : "window_x and window_y go together";
  }
  c.hasWindowSize = hasWidth && hasHeight;
  c.hasWindowPosition = hasX && hasY;
  if (!c.hasWindowSize) c.windowWidth = c.windowHeight = 0;
  if (!c.hasWindowPosition) c.windowX = c.windowY = 0;
  if (bad > 1) *why += " (and " + std::to_string(bad - 1) + " more)";
  *config = c;
  return true;
}

std::string PcMergeConfig(const std::string& old, const PcConfig& c) {
  // The settings to write, by key; each goes where its key stood first (a
  // later line of the same key goes), the rest at the end.
  std::vector<std::pair<std::string, std::string>> values;
  auto put = [&](const char* key, const std::string& value) {
    values.emplace_back(key, value);
  };
  if (c.hasWindowSize) {
    put(kWidth.name, std::to_string(c.windowWidth));
    put(kHeight.name, std::to_string(c.windowHeight));
  }
  if (c.hasWindowPosition) {
    put(kX.name, std::to_string(c.windowX));
    put(kY.name, std::to_string(c.windowY));
  }
  if (c.hasFullscreen) put("fullscreen", c.fullscreen ? "yes" : "no");
  if (c.hasMute) put("mute", c.mute ? "yes" : "no");
  if (c.hasVolume) put(kVolume.name, std::to_string(c.volume));
  std::vector<bool> written(values.size(), false);
  std::string text;
  ForEachLine(old, [&](int, std::string_view raw) {
    const Line line = ReadLine(raw);
    std::size_t i = 0;
    while (i < values.size() && line.key != values[i].first) ++i;
    bool known = false;
    for (const char* key : {kWidth.name, kHeight.name, kX.name, kY.name,
                            "fullscreen", "mute", kVolume.name})
      known = known || line.key == key;
    if (!known) {
      text += std::string(raw) + "\n";  // not ours to change
    } else if (i == values.size()) {
      // A setting of ours that this run does not give: gone, as it is from
      // the settings.
    } else if (!written[i]) {
      text += values[i].first + " = " + values[i].second + "\n";
      written[i] = true;
    }
  });
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!written[i]) text += values[i].first + " = " + values[i].second + "\n";
  return text;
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
  if (!why.empty())
    *warning = path + ": " + why + "; ignored, the rest is read";
  else if (!skipped.empty())
    *warning = path + ": " + skipped;
  return config;
}

// ---- Writing ----
namespace {

// The directory named in messages, without its trailing slash ("." for a
// bare name).
std::string TargetDirectory(const std::string& target) {
  std::string dir = PcDirectoryOf(target);
  dir.pop_back();
  return dir;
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
  // What the file holds besides the settings (comments, a later version's
  // keys, lines this version cannot read) is kept; a file that cannot be
  // read as text at all is no settings file to replace. A missing one, or
  // something that is no file (the replace below says what comes of it),
  // is written afresh.
  std::string old;
  PcReadFailure failure;
  bool fresh = false;
  if (!PcReadSmallFile(path, kMaxFileBytes + 1, &old, &failure)) {
    if (failure.kind == PcReadFailure::Failed &&
        PcKindOf(path) == PcFileKind::Regular) {
      *error = path + " cannot be read (" + failure.reason + "): left as it is";
      return false;
    }
    fresh = true;
  } else if (old.size() > kMaxFileBytes ||
             old.find('\0') != std::string::npos) {
    *error = path + " is not a settings file (" +
             (old.size() > kMaxFileBytes ? "larger than 64 KiB"
                                         : "not a text file") +
             "): left as it is";
    return false;
  }
  const std::string text =
      fresh ? PcFormatConfig(config) : PcMergeConfig(old, config);
  PcReplaceResult r;
  if (PcReplaceFile(path, text, policy, &r)) return true;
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
