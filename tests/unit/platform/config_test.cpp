// The settings file: written and read back, where it lives, and what comes
// of a damaged or hostile file (ignored, one line said, never a crash).
#include "platform/config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Checks how PcWriteConfig and PcReadConfig treat a settings file on a real file system, and which
// path PcConfigPath picks from the environment. The fixture gives each of its tests a temporary
// directory, made in SetUp and removed in TearDown. Put and Read work on raw bytes, so a test can
// plant text the writer would not produce, or look at a file without the reader. Mode and Others
// then show what a write did to permissions and whether it left further files behind. The path
// test needs no directory; it changes environment variables and puts them back at its end.
class ConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/traxel-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Tests take permissions away from files and directories. The chmod gives them back first,
    // because rm cannot empty a directory its owner may not write, for example when a failed
    // assertion ended a test early.
    ASSERT_EQ(
        std::system(("chmod -R u+rwx " + dir_ + " && rm -rf " + dir_).c_str()),
        0);
  }
  // The flush brings a failed write to light here. ASSERT_TRUE returns from Put only, so the
  // calling test is marked as failed but still runs on.
  void Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.flush());
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Permission bits alone, without the file type. lstat looks at a link itself and not at its
  // target. A missing path gives -1, which equals no real mode, so a comparison with it fails.
  static int Mode(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : -1;
  }
  // What is in the directory besides `keep` (a temporary left over).
  std::string Others(const std::string& in, const std::string& keep) {
    std::string listing;
    const std::string command = "ls -A " + in;
    FILE* ls = popen(command.c_str(), "r");
    char line[512];
    while (ls && fgets(line, sizeof line, ls)) {
      // fgets keeps the newline, so `keep` is compared with one added. An empty `keep` matches no
      // name, and the whole listing comes back. With -A, ls shows hidden files too, so a temporary
      // whose name starts with a dot is also caught.
      if (std::string(line) != keep + "\n") listing += line;
    }
    if (ls) pclose(ls);
    return listing;
  }

  std::string dir_;
};

// Every setting present, with values that are easy to lose: a negative position, and a mute that
// is set but false, which must stay distinct from a mute that is not set. The hand-written file in
// WhatAHandEditedFileMayHold spells out these same values, so change both together.
PcConfig Full() {
  PcConfig c;
  c.hasWindowSize = true;
  c.windowWidth = 1280;
  c.windowHeight = 960;
  c.hasWindowPosition = true;
  c.windowX = -200;  // a screen left of the main one
  c.windowY = 40;
  c.hasFullscreen = true;
  c.fullscreen = true;
  c.hasMute = true;
  c.mute = false;
  c.hasVolume = true;
  c.volume = 35;
  return c;
}

TEST_F(ConfigTest, WhatIsWrittenReadsBackTheSame) {
  // Volume 0 with its flag set must come back as a setting, not as an absent one.
  PcConfig partial;
  partial.hasVolume = true;
  partial.volume = 0;
  // All three go to the same path, so the second and third replace an existing file. Anything left
  // of Full() would show up when the smaller configurations are read back.
  for (const PcConfig& want : {Full(), partial, PcConfig{}}) {
    const std::string path = dir_ + "/traxel.conf";
    std::string error, warning;
    ASSERT_TRUE(PcWriteConfig(path, want, &error)) << error;
    EXPECT_EQ(PcReadConfig(path, &warning), want);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(Others(dir_, "traxel.conf"), "");  // no temporary left
  }
  // The last configuration written was the empty one, so even a file without settings starts with
  // a comment line.
  EXPECT_EQ(Read(dir_ + "/traxel.conf").substr(0, 2), "# ");
}

// The XDG base directory and what is missing above it are private; the
// game's own directory and its file are readable, as umask allows.
TEST_F(ConfigTest, MissingDirectoriesAreMadeWithTheirModes) {
  // The umask belongs to the whole process, so it is fixed for the write and restored afterwards.
  // Under 022, 0777 becomes 0755 and 0666 becomes 0644, the two modes expected below; 0700 is not
  // affected.
  const mode_t mask = umask(022);
  const std::string base = dir_ + "/home/.config";
  const std::string path = base + "/traxel/traxel.conf";
  std::string error;
  ASSERT_TRUE(PcWriteConfig(path, Full(), &error)) << error;
  umask(mask);
  EXPECT_EQ(Mode(dir_ + "/home"), 0700);
  EXPECT_EQ(Mode(base), 0700);
  EXPECT_EQ(Mode(base + "/traxel"), 0755);
  EXPECT_EQ(Mode(path), 0644);
}

TEST_F(ConfigTest, TheFileKeepsItsPermissions) {
  const std::string path = dir_ + "/traxel.conf";
  Put(path, "volume = 10\n");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  std::string error;
  ASSERT_TRUE(PcWriteConfig(path, Full(), &error)) << error;
  EXPECT_EQ(Mode(path), 0600);
  // Made read-only, it is left as it is (root may write it all the same).
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    EXPECT_FALSE(PcWriteConfig(path, PcConfig{}, &error));
    EXPECT_NE(error.find("is read-only"), std::string::npos) << error;
    std::string warning;
    // Still the settings of the first write: the refused one, with an empty configuration, changed
    // nothing.
    EXPECT_EQ(PcReadConfig(path, &warning), Full());
  }
  EXPECT_FALSE(PcWriteConfig("", Full(), &error));  // no home to be found
}

// lstat must still find a link after the write; a file renamed over the link's own name would fail
// that check. Reading by the real name then shows that the new settings reached the target.
TEST_F(ConfigTest, ALinkedFileIsWrittenThroughTheLink) {
  const std::string real = dir_ + "/dotfiles.conf";
  const std::string link = dir_ + "/traxel.conf";
  Put(real, "volume = 10\n");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  std::string error, warning;
  ASSERT_TRUE(PcWriteConfig(link, Full(), &error)) << error;
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(PcReadConfig(real, &warning), Full());
}

// A write that cannot be done says why, and leaves what was there.
TEST_F(ConfigTest, AWriteThatFailsLeavesEverythingAsItWas) {
  const struct {
    const char* intent;
    std::function<void(const std::string&)> setUp;
    const char* path;  // under the test directory
    const char* says;
  } cases[] = {
      {"the file's place is a directory",
       [](const std::string& d) { mkdir((d + "/traxel.conf").c_str(), 0755); },
       "/traxel.conf", "cannot replace"},
      {"a FIFO under the name (it is not read, nor replaced)",
       [](const std::string& d) { mkfifo((d + "/traxel.conf").c_str(), 0644); },
       "/traxel.conf", "it is a FIFO"},
      {"a binary file under the name",
       [this](const std::string& d) {
         Put(d + "/traxel.conf", std::string("\x7f"
                                             "ELF\0\1",
                                             6));
       },
       "/traxel.conf", "(not a text file): left as it is"},
      {"its directory is a file",
       [this](const std::string& d) { Put(d + "/traxel", "x"); },
       "/traxel/traxel.conf", "is not a directory"},
      {"a link that leads nowhere it can follow",
       [](const std::string& d) {
         symlink("loop", (d + "/loop").c_str());
         symlink("loop", (d + "/traxel.conf").c_str());
       },
       "/traxel.conf", "cannot follow the link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    ASSERT_EQ(std::system(("rm -rf " + dir_ + "/*").c_str()), 0);
    c.setUp(dir_);
    const std::string before = Others(dir_, "");
    std::string error;
    EXPECT_FALSE(PcWriteConfig(dir_ + c.path, Full(), &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(Others(dir_, ""), before);
  }
  // A directory that may not be written, unless the tests run as root.
  if (geteuid() != 0) {
    ASSERT_EQ(std::system(("rm -rf " + dir_ + "/*").c_str()), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    std::string error;
    EXPECT_FALSE(PcWriteConfig(dir_ + "/traxel.conf", Full(), &error));
    EXPECT_NE(error.find("cannot write in"), std::string::npos) << error;
    chmod(dir_.c_str(), 0755);
    // A file that may be written but not read: what it holds cannot be
    // kept, so it is not replaced.
    const std::string path = dir_ + "/traxel.conf";
    Put(path, "# mine\nvolume = 5\n");
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    EXPECT_FALSE(PcWriteConfig(path, Full(), &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    chmod(path.c_str(), 0600);
    EXPECT_EQ(Read(path), "# mine\nvolume = 5\n");
  }
}

// A file that is no settings file at all is passed over whole, with one
// line that names the file and the trouble.
TEST_F(ConfigTest, AFileThatIsNoSettingsFileIsIgnoredWithOneLine) {
  const std::string huge(70 * 1024, '#');
  const struct {
    const char* intent;
    std::function<void(const std::string&)> setUp;  // makes the file
    const char* says;
    const char* name = "traxel.conf";  // where, in a directory of its own
  } cases[] = {
      {"over 64 KiB", [&](const std::string& p) { Put(p, huge); },
       "larger than 64 KiB"},
      {"binary",
       [&](const std::string& p) {
         Put(p, std::string("\x7f"
                            "ELF\0\1",
                            6));
       },
       "not a text file"},
      {"a NUL in a comment",
       [&](const std::string& p) {
         Put(p, std::string("volume = 5\n# a\0b\n", 17));
       },
       "not a text file"},
      {"a directory", [](const std::string& p) { mkdir(p.c_str(), 0755); },
       "it is a directory"},
      {"a link loop",
       [](const std::string& p) { symlink(p.c_str(), p.c_str()); },
       strerror(ELOOP)},
      {"a FIFO, which must not hold the start up",
       [](const std::string& p) { mkfifo(p.c_str(), 0644); },
       "not a regular file"},
      {"its directory is a file",
       [&](const std::string& p) { Put(p.substr(0, p.rfind('/')), "x"); },
       strerror(ENOTDIR), "f/traxel.conf"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    // A fresh directory each, so one case's leftovers cannot help another.
    const std::string sub = dir_ + "/" + std::to_string(++number);
    const std::string used = sub + "/" + c.name;
    mkdir(sub.c_str(), 0755);
    c.setUp(used);
    std::string warning;
    EXPECT_EQ(PcReadConfig(used, &warning), PcConfig{});
    EXPECT_EQ(warning.rfind("ignoring " + used + ": ", 0), 0u) << warning;
    EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos);
  }
  // A file that may not be read (root reads it all the same).
  if (geteuid() != 0) {
    const std::string path = dir_ + "/locked.conf";
    Put(path, "volume = 5\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    std::string warning;
    EXPECT_EQ(PcReadConfig(path, &warning), PcConfig{});
    EXPECT_NE(warning.find(strerror(EACCES)), std::string::npos) << warning;
  }
}

// A bad line is passed over alone: the settings of the other lines stand,
// and one line names the first bad one.
TEST_F(ConfigTest, ABadLineIsIgnoredAlone) {
  const struct {
    const char* intent;
    std::string line;  // between "mute = yes" and "volume = 35"
    const char* says;
  } cases[] = {
      {"an overlong line", "#" + std::string(200, 'x'),
       "line 2: longer than 200 characters"},
      {"a control character", "fullscreen = \x1b[31myes",
       "line 2: not text (a control character)"},
      {"a line without =", "volume 50", "line 2: not a \"key = value\" line"},
      {"a value without a key", " = 5", "line 2: a value without a key"},
      {"a volume over 100", "volume = 101",
       "line 2: volume must be a whole number from 0 to 100"},
      {"a volume in words", "volume = loud", "volume must be a whole number"},
      {"a number with a tail", "volume = 5%", "volume must be a whole number"},
      {"a number with a plus", "volume = +5", "volume must be a whole number"},
      {"an empty value", "volume =", "volume must be a whole number"},
      {"a number past any integer", "window_width = 99999999999999999999999",
       "line 2: window_width must be a whole number from 100 to 16384"},
      {"a switch that is neither", "fullscreen = maybe",
       "line 2: fullscreen must be yes or no"},
      {"half a size", "window_width = 800",
       "window_width and window_height go together"},
      {"half a place", "window_y = 8", "window_x and window_y go together"},
  };
  const std::string path = dir_ + "/traxel.conf";
  PcConfig want;
  want.hasMute = want.mute = true;
  want.hasVolume = true;
  want.volume = 35;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    Put(path, "mute = yes\n" + c.line + "\nvolume = 35\n");
    std::string warning;
    EXPECT_EQ(PcReadConfig(path, &warning), want);
    EXPECT_EQ(warning.rfind(path + ": ", 0), 0u) << warning;
    EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
    EXPECT_NE(warning.find("ignored, the rest is read"), std::string::npos);
  }
  // Several: the first is named, the others counted.
  Put(path, "volume = 5\nmute = perhaps\nfullscreen = ?\n");
  std::string warning;
  EXPECT_EQ(PcReadConfig(path, &warning).volume, 5);
  EXPECT_NE(warning.find("line 2: mute must be yes or no (and 1 more)"),
            std::string::npos)
      << warning;
}

// Rewriting keeps what the user and later versions put there.
TEST_F(ConfigTest, ARewriteKeepsCommentsUnknownKeysAndBadLines) {
  const std::string path = dir_ + "/traxel.conf";
  Put(path,
      "# my settings\r\n"
      "volume = loud\n"
      "colour = green\n"
      "\n"
      "mute = yes\n"
      "mute = no\n"
      "window x is 5\n"
      "fullscreen = off");
  std::string error;
  ASSERT_TRUE(PcWriteConfig(path, Full(), &error)) << error;
  EXPECT_EQ(Read(path),
            "# my settings\r\n"
            "volume = 35\n"
            "colour = green\n"
            "\n"
            "mute = no\n"
            "window x is 5\n"
            "fullscreen = yes\n"
            "window_width = 1280\n"
            "window_height = 960\n"
            "window_x = -200\n"
            "window_y = 40\n");
  std::string warning;
  EXPECT_EQ(PcReadConfig(path, &warning), Full());
}

TEST_F(ConfigTest, WhatAHandEditedFileMayHold) {
  const std::string path = dir_ + "/traxel.conf";
  std::string warning;
  // No file yet (the first run): nothing set, nothing said.
  EXPECT_EQ(PcReadConfig(path, &warning), PcConfig{});
  EXPECT_EQ(warning, "");
  // Full() is expected although the text has CRLF line ends, tabs, a missing space around =,
  // another order of settings and other words for yes and no.
  Put(path,
      "# mine\r\n"
      "\r\n"
      "  volume\t=\t20  \r\n"
      "volume = 35\n"  // the last one counts
      "window_x = -200\nwindow_y=40\n"
      "window_width = 1280\nwindow_height = 960\n"
      "fullscreen = on\nmute = false");  // no newline at the end
  EXPECT_EQ(PcReadConfig(path, &warning), Full());
  EXPECT_EQ(warning, "");
  // A name this version does not know is skipped, and said once; the rest
  // stands.
  Put(path, "volume = 35\ncolour = green\nshape = round\n");
  PcConfig want;
  want.hasVolume = true;
  want.volume = 35;
  EXPECT_EQ(PcReadConfig(path, &warning), want);
  EXPECT_EQ(warning, path + ": line 2: unknown setting \"colour\" skipped");
  for (const char* yes : {"yes", "true", "on", "1"}) {
    Put(path, std::string("mute = ") + yes + "\n");
    EXPECT_TRUE(PcReadConfig(path, &warning).mute) << yes;
  }
}

TEST(ConfigPath, FollowsXdgConfigHomeThenHome) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copies, because setenv may change or free what getenv returned. The old pointers serve below
  // only to tell whether a variable was set at all.
  const std::string savedXdg = oldXdg ? oldXdg : "",
                    savedHome = oldHome ? oldHome : "";
  setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  setenv("HOME", "/home/ada", 1);
  EXPECT_EQ(PcConfigPath(), "/x/conf/traxel/traxel.conf");
  setenv("XDG_CONFIG_HOME", "relative/conf", 1);  // invalid: ignored
  EXPECT_EQ(PcConfigPath(), "/home/ada/.config/traxel/traxel.conf");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PcConfigPath(), "/home/ada/.config/traxel/traxel.conf");
  // No usable HOME: the password entry's home.
  setenv("HOME", "", 1);
  // The result depends on the account running the test: either no home is found and the path is
  // empty, or it ends in the usual place below that home.
  const std::string fromPasswd = PcConfigPath();
  EXPECT_TRUE(fromPasswd.empty() ||
              fromPasswd.find("/.config/traxel/traxel.conf") !=
                  std::string::npos)
      << fromPasswd;
  // XDG_CONFIG_HOME was unset above, so it needs restoring only if it had a value. HOME is now an
  // empty string and has to be removed if it did not exist before.
  if (oldXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
