// The command line: what each option sets, the line a bad one gets, and
// the options winning over the settings file.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks what the command-line parser makes of its arguments and how that result is merged with a
// settings record. Parse puts a program name in front of the arguments, because the parser takes
// them in argv form, and the Options it returns is either inspected directly or passed to
// ResolveSdlOptions with a PcConfig. The error cases compare whole messages, so a change of
// wording in the parser must be repeated here. The tests keep no state between them.
Options Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "traxel");
  return ParseOptions(static_cast<int>(args.size()), args.data());
}

TEST(Options, ABadOptionSaysWhatIsMissingOrAllowed) {
  // Each row is a full command line and the exact text it must produce. A following option is not
  // taken as a value, so "--scale --mute" reports a missing number, yet "-1" after --volume is
  // taken as one and fails the range. The twenty-digit scale does not fit in 64 bits and must be
  // refused like 17, not wrapped into range.
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--scale"},
       "--scale needs a number: --scale N, N a whole number from 1 to 16"},
      {{"--scale", "--mute"},
       "--scale needs a number: --scale N, N a whole number from 1 to 16"},
      {{"--scale", "0"}, "--scale 0: N must be a whole number from 1 to 16"},
      {{"--scale", "17"}, "--scale 17: N must be a whole number from 1 to 16"},
      {{"--scale", "2x"}, "--scale 2x: N must be a whole number from 1 to 16"},
      {{"--scale", ""}, "--scale : N must be a whole number from 1 to 16"},
      {{"--scale", "99999999999999999999"},
       "--scale 99999999999999999999: N must be a whole number from 1 to 16"},
      {{"--volume"},
       "--volume needs a number: --volume N, N a whole number from 0 to 100"},
      {{"--volume", "-1"},
       "--volume -1: N must be a whole number from 0 to 100"},
      {{"--volume", "101"},
       "--volume 101: N must be a whole number from 0 to 100"},
      {{"--volume", "50.5"},
       "--volume 50.5: N must be a whole number from 0 to 100"},
      {{"--headless"}, "--headless needs a script: --headless SCRIPT"},
      // An empty name (a script's unset variable) is no file.
      {{"--verify", ""}, "--verify needs a file: --verify FILE"},
      {{"--replay", ""}, "--replay needs a file: --replay FILE"},
      {{"--headless", "s", "--record", ""},
       "--record needs a file: --record FILE"},
      {{"--mute", "--loud"}, "unknown option --loud"},
      {{"-h"}, "unknown option -h"},
      {{"3"}, "unknown option 3"},
  };
  for (const auto& c : cases) {
    // The arguments are joined into the trace, since the rows share the same two checks and a
    // failure would not otherwise say which row it came from.
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const Options o = Parse(c.args);
    EXPECT_EQ(o.action, Options::Action::kError);
    EXPECT_EQ(o.error, c.error);
  }
}

TEST(Options, EachOptionSetsItsField) {
  // With no arguments the defaults show: full volume and the focus pause on. The later checks of
  // changed values rely on these being different.
  Options o = Parse({});
  EXPECT_EQ(o.action, Options::Action::kRun);
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.sdl.volume, 100);
  EXPECT_TRUE(o.sdl.focusPause);
  EXPECT_FALSE(o.sdl.rawScreenshots);

  // Volume 0 is the lowest value allowed and must count as given, not as absent.
  o = Parse({"--fullscreen", "--scale", "3", "--mute", "--volume", "0",
             "--no-focus-pause", "--raw-screenshots", "--desktop"});
  ASSERT_EQ(o.action, Options::Action::kRun) << o.error;
  // Value and Given flag are checked together, because a value alone cannot show that it was
  // typed: "--volume 100" equals the default.
  EXPECT_TRUE(o.sdl.fullscreen && o.fullscreenGiven);
  EXPECT_EQ(o.sdl.scale, 3);
  EXPECT_TRUE(o.scaleGiven);
  EXPECT_TRUE(o.sdl.mute && o.muteGiven);
  EXPECT_EQ(o.sdl.volume, 0);
  EXPECT_TRUE(o.volumeGiven);
  EXPECT_FALSE(o.sdl.focusPause);
  EXPECT_TRUE(o.sdl.rawScreenshots);
  EXPECT_TRUE(o.desktop);

  // 100 and 16 are the top ends of their ranges and are still accepted, where 101 and 17 are
  // errors above.
  o = Parse({"--volume", "100", "--scale", "16", "--headless", "run.script"});
  EXPECT_EQ(o.sdl.volume, 100);
  EXPECT_EQ(o.sdl.scale, 16);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "run.script");

  // --help and --version answer whatever else is given.
  EXPECT_EQ(Parse({"--mute", "--help", "--scale"}).action,
            Options::Action::kHelp);
  EXPECT_EQ(Parse({"--version"}).action, Options::Action::kVersion);
}

// Builds a settings record in which every value differs from what an empty one resolves to, for
// example volume 40 against 100, so a test can tell a value taken from the file from a default.
PcConfig Remembered() {
  PcConfig c;
  c.hasWindowSize = true;
  c.windowWidth = 1000;
  c.windowHeight = 750;
  c.hasWindowPosition = true;
  c.windowX = 30;
  c.windowY = 20;
  c.hasFullscreen = true;
  c.fullscreen = true;
  c.hasMute = true;
  c.mute = true;
  c.hasVolume = true;
  c.volume = 40;
  return c;
}

TEST(Options, TheFileFillsInWhatTheCommandLineLeaves) {
  const SdlOptions sdl = ResolveSdlOptions(Parse({}), Remembered());
  EXPECT_EQ(sdl.windowWidth, 1000);
  EXPECT_EQ(sdl.windowHeight, 750);
  EXPECT_TRUE(sdl.windowPlaced);
  EXPECT_EQ(sdl.windowX, 30);
  EXPECT_EQ(sdl.windowY, 20);
  EXPECT_TRUE(sdl.fullscreen);
  EXPECT_TRUE(sdl.mute);
  EXPECT_EQ(sdl.volume, 40);
  // The file supplies a width and height but no scale, so scale stays 0, which here means none was
  // given.
  EXPECT_EQ(sdl.scale, 0);
  // An empty file (or none) leaves the defaults.
  const SdlOptions none = ResolveSdlOptions(Parse({}), PcConfig{});
  // A width of 0 means that no size is remembered.
  EXPECT_EQ(none.windowWidth, 0);
  EXPECT_FALSE(none.windowPlaced);
  EXPECT_FALSE(none.fullscreen);
  EXPECT_FALSE(none.mute);
  EXPECT_EQ(none.volume, 100);
}

TEST(Options, OptionsWinOverTheFile) {
  // --scale sizes the window afresh; the remembered place still holds.
  SdlOptions sdl = ResolveSdlOptions(Parse({"--scale", "2"}), Remembered());
  EXPECT_EQ(sdl.scale, 2);
  // The remembered 1000 x 750 must be dropped here, or two different sizes would be asked for at
  // once.
  EXPECT_EQ(sdl.windowWidth, 0);
  EXPECT_EQ(sdl.windowHeight, 0);
  EXPECT_TRUE(sdl.windowPlaced);
  // --volume sets the level and lifts a remembered mute.
  sdl = ResolveSdlOptions(Parse({"--volume", "70"}), Remembered());
  EXPECT_EQ(sdl.volume, 70);
  EXPECT_FALSE(sdl.mute);
  // --mute wins even beside --volume.
  sdl = ResolveSdlOptions(Parse({"--volume", "70", "--mute"}), Remembered());
  EXPECT_TRUE(sdl.mute);
  EXPECT_EQ(sdl.volume, 70);
  // --fullscreen over a file that says windowed; --mute over one that says
  // sound.
  PcConfig windowed = Remembered();
  // Only the values change; hasFullscreen and hasMute stay true. The file thus says "no" outright,
  // and the options have to override an answer, not just fill a gap.
  windowed.fullscreen = false;
  windowed.mute = false;
  sdl = ResolveSdlOptions(Parse({"--fullscreen", "--mute"}), windowed);
  EXPECT_TRUE(sdl.fullscreen);
  EXPECT_TRUE(sdl.mute);
  // Options the file has no say in pass through.
  sdl = ResolveSdlOptions(Parse({"--no-focus-pause", "--raw-screenshots"}),
                          Remembered());
  EXPECT_FALSE(sdl.focusPause);
  EXPECT_TRUE(sdl.rawScreenshots);
}

}  // namespace
