// The command line, read in one pass: each option sets its field; a bad one
// stops the reading with a line that names what is missing or allowed.

#include "app/options.h"

#include <charconv>
#include <cstring>

#include "platform/headless/script.h"
#include "platform/os/places.h"

// Turns the argument list into an Options value and later lays the remembered settings under it.
// ParseOptions fills the fields and notes in the Given flags which settings were typed;
// ResolveSdlOptions reads those flags to decide where the file's values may apply, so parsing has
// to come first. Errors travel inside the result, as an action and a message, and nothing here
// prints or exits.
const char kUsageText[] =
    "usage: traxel [--fullscreen] [--scale N] [--mute] [--volume N]\n"
    "              [--no-focus-pause] [--raw-screenshots] [--desktop]\n"
    "              [--record FILE | --replay FILE]\n"
    "       traxel --headless SCRIPT [--record FILE]\n"
    "       traxel --verify FILE\n"
    "       traxel --help | --version\n";

// --help: the options and what they do, with this system's places where the
// files go (kPcPlacesHelp).
std::string HelpText() {
  // Starting from a std::string makes each + join text; two bare literals cannot be added.
  return std::string(
             "TRAXEL - claim the red field, dodge the meanies.\n"
             "\n"
             "  --fullscreen       start in fullscreen (Alt-Enter toggles)\n"
             "  --scale N          window of N x 640 x 480 pixels, N from 1 to "
             "16\n"
             "  --mute             no sound\n"
             "  --volume N         the speaker's level, N from 0 to 100 (turns "
             "a\n"
             "                     remembered --mute off)\n"
             "  --no-focus-pause   play on when the window loses focus\n"
             "  --raw-screenshots  F12 writes the bare 640 x 350 frame, not "
             "the\n"
             "                     picture as shown\n") +
         kPcPlacesHelp.desktopOption +
         "  --record FILE      record the run as a replay in FILE (every run "
         "in\n"
         "                     the window is also kept as last.trx in the "
         "data\n"
         "                     directory, " +
         kPcPlacesHelp.dataDirectory +
         ")\n"
         "  --replay FILE      play a replay back in the window (Esc stops "
         "it)\n"
         "  --verify FILE      play a replay back headless and check it: "
         "status\n"
         "                     0 verified, 1 it went another way or a check\n"
         "                     was never reached, 2 refused, 3 verified but "
         "not\n"
         "                     a clean run (the test keys), 4 interrupted, 6 "
         "no\n"
         "                     place to play it back; --record FILE ends with "
         "5\n"
         "                     when FILE could not be written to its end\n"
         "  --headless SCRIPT  run without a window, driven by SCRIPT\n"
         "  --help             this text\n"
         "  --version          the version\n"
         "\n"
         "Without a display the game prints \"Graphics error\" and ends with\n"
         "status 69 (a window run and --replay alike).\n"
         "\n"
         "Pause freezes the game until the next key. " +
         kPcPlacesHelp.closing;
}

namespace {

// Both ends are allowed values.
struct Range {
  int minimum, maximum;
};
// HelpText spells these bounds out by hand, so a change here needs one there too.
constexpr Range kScaleRange{1, 16};
constexpr Range kVolumeRange{0, 100};

std::string Allowed(Range range) {
  return "a whole number from " + std::to_string(range.minimum) + " to " +
         std::to_string(range.maximum);
}

// The number after an option, or the line that says why there is none.
bool TakeNumber(const char* option, const char* text, Range range, int* out,
                std::string* error) {
  // A null text means the option stood last or was followed by another option.
  if (!text) {
    *error = std::string(option) + " needs a number: " + option + " N, N " +
             Allowed(range);
    return false;
  }
  // Wider than the int it ends up in, so the range is checked before the value is narrowed.
  long long n = 0;
  const char* end = text + std::strlen(text);
  auto [stop, problem] = std::from_chars(text, end, n);
  // Text without leading digits, such as "abc" or an empty argument, stops at its start; "3x"
  // stops before its end. The problem test matters for a number too big for long long: from_chars
  // then leaves n at 0, which --volume would otherwise accept.
  if (stop == text || stop != end || problem != std::errc() ||
      n < range.minimum || n > range.maximum) {
    *error = std::string(option) + " " + text + ": N must be " + Allowed(range);
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

// Reads from argv[1] on and returns at the first error, --help or --version, with the fields set
// so far still in place. Thus "--help --scale 99" gives the help, while "--scale 99 --help" gives
// the error.
Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  // The message is taken by value, so a caller can pass o.error itself: it is copied before being
  // moved back in.
  auto fail = [&](std::string why) {
    o.action = Options::Action::kError;
    o.error = std::move(why);
    return o;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The value after an option: the next argument, unless there is none
    // or it is the next option ("--scale --mute" lacks its number).
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    // Only a double dash counts as an option, so "--volume -5" reaches TakeNumber and is refused
    // there with the allowed range.
    if (next && std::strncmp(next, "--", 2) == 0) next = nullptr;
    if (arg == "--help") {
      o.action = Options::Action::kHelp;
      return o;
    } else if (arg == "--version") {
      o.action = Options::Action::kVersion;
      return o;
    } else if (arg == "--fullscreen") {
      o.sdl.fullscreen = o.fullscreenGiven = true;
    } else if (arg == "--mute") {
      o.sdl.mute = o.muteGiven = true;
    } else if (arg == "--no-focus-pause") {
      o.sdl.focusPause = false;
    } else if (arg == "--raw-screenshots") {
      o.sdl.rawScreenshots = true;
    } else if (arg == "--desktop") {
      o.desktop = true;
    } else if (arg == "--scale") {
      if (!TakeNumber("--scale", next, kScaleRange, &o.sdl.scale, &o.error))
        return fail(o.error);
      o.scaleGiven = true;
      // Steps over the number just used; otherwise the loop would read it as an unknown option.
      ++i;
    } else if (arg == "--volume") {
      if (!TakeNumber("--volume", next, kVolumeRange, &o.sdl.volume, &o.error))
        return fail(o.error);
      o.volumeGiven = true;
      ++i;
    } else if (arg == "--headless") {
      if (!next) return fail("--headless needs a script: --headless SCRIPT");
      o.headless = true;
      o.script = next;
      ++i;
    } else if (arg == "--record" || arg == "--replay" || arg == "--verify") {
      // An empty name (a script's unset variable) is no file either: taken
      // as no option it would start a game and exit 0.
      if (!next || !*next) return fail(arg + " needs a file: " + arg + " FILE");
      // The three options share one path that differs only in the field written. Repeating an
      // option replaces its earlier name.
      std::string& file = arg == "--record"   ? o.record
                          : arg == "--replay" ? o.replay
                                              : o.verify;
      file = next;
      ++i;
    } else {
      // Shown escaped: an argument's control bytes never reach the terminal.
      return fail("unknown option " + EscapeForMessage(arg));
    }
  }
  // Counts filled fields, each adding 0 or 1, so "--record a --record b" is still one.
  int replays = !o.record.empty() + !o.replay.empty() + !o.verify.empty();
  if (replays > 1)
    return fail("--record, --replay and --verify go one at a time");
  // Checked after the loop, so the order in which the options were typed makes no difference.
  // --headless with --record passes.
  if (o.headless && !o.replay.empty())
    return fail("--replay plays in the window; --verify plays headless");
  if (o.headless && !o.verify.empty())
    return fail("--verify runs on its own, without --headless");
  o.sdl.replay = !o.replay.empty();
  return o;
}

SdlOptions ResolveSdlOptions(const Options& options, const PcConfig& config) {
  SdlOptions sdl = options.sdl;
  // With --scale given, the remembered size is left out and the window fields stay as parsed.
  if (!options.scaleGiven && config.hasWindowSize) {
    sdl.windowWidth = config.windowWidth;
    sdl.windowHeight = config.windowHeight;
  }
  // No option sets a position, so a remembered one applies whenever there is one.
  if (config.hasWindowPosition) {
    sdl.windowPlaced = true;
    sdl.windowX = config.windowX;
    sdl.windowY = config.windowY;
  }
  if (!options.fullscreenGiven && config.hasFullscreen)
    sdl.fullscreen = config.fullscreen;
  // A typed volume also keeps the file's mute out: with mute on and volume 80 remembered,
  // "--volume 40" plays at 40, whereas "--mute" alone stays muted and takes the 80.
  if (!options.muteGiven && !options.volumeGiven && config.hasMute)
    sdl.mute = config.mute;
  if (!options.volumeGiven && config.hasVolume) sdl.volume = config.volume;
  return sdl;
}
