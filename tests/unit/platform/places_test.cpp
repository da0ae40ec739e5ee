// Where the desktop keeps pictures: the user-dirs file as xdg-user-dir reads
// it, and the choice between it, ~/Pictures and nothing.
#include "platform/os/places.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/case_name.h"

namespace {

TEST(UserDirs, ReadsTheValueAsTheShellWould) {
  struct Case {
    const char* intent;
    const char* file;
    // Empty where the file gives no usable directory, whether the setting is absent, malformed or
    // relative.
    const char* want;
  } cases[] = {
      {"under the home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/ann/Bilder"},
      {"an absolute path", "XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
      {"the home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
      {"among others, with comments and blanks",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_PICTURES_DIR=\"$HOME/My Pictures\"\nXDG_MUSIC_DIR=\"/m\"\n",
       "/home/ann/My Pictures"},
      {"escapes undone", "XDG_PICTURES_DIR=\"$HOME/a\\\"b\\\\c\"\n",
       "/home/ann/a\"b\\c"},
      {"the last setting wins",
       "XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n",
       "/second"},
      {"CR LF line ends", "XDG_PICTURES_DIR=\"/srv/pics\"\r\n", "/srv/pics"},
      {"not set", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
      {"unquoted", "XDG_PICTURES_DIR=/srv/pics\n", ""},
      {"never closed", "XDG_PICTURES_DIR=\"/srv/pics\n", ""},
      {"a relative path", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
      {"another variable than $HOME", "XDG_PICTURES_DIR=\"$HOMEX/p\"\n", ""},
      {"a longer name", "XDG_PICTURES_DIRS=\"/srv/pics\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    EXPECT_EQ(PcUserDirFromFile(c.file, "PICTURES", "/home/ann"), c.want);
  }
}

#ifndef _WIN32  // the home and the XDG directories of a POSIX system
// Points HOME and XDG_CONFIG_HOME at empty directories of the test's own, so the result does not
// depend on the machine's real home. Both variables belong to the whole process, so they are put
// back afterwards.
class PicturesDirectory : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    root_ = std::filesystem::path(testing::TempDir()) /
            ("pictures_" + std::to_string(getpid()));
    // A leftover home/Pictures from an earlier run would break the test's first expectation, which
    // needs an empty home.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "config");
    // Both values have to be kept before the first setenv below replaces them.
    Keep("HOME", &home_);
    Keep("XDG_CONFIG_HOME", &config_);
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    Restore("HOME", home_);
    Restore("XDG_CONFIG_HOME", config_);
    std::filesystem::remove_all(root_);
  }
  // Each call replaces the whole file, as opening the stream truncates it. The stream is a
  // temporary, closed at the end of the statement, so the text is on file before the next lookup.
  // $HOME is written unexpanded.
  void UserDirs(const std::string& value) {
    std::ofstream(root_ / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << value << "\"\n";
  }
  std::string Made(const std::string& sub) {
    std::filesystem::create_directories(root_ / sub);
    return (root_ / sub).string();
  }
  std::filesystem::path root_;

 private:
  struct Saved {
    // Tells a variable that was unset from one set to an empty string, so that Restore can bring
    // back either state.
    bool set = false;
    std::string value;
  };
  static void Keep(const char* name, Saved* saved) {
    // The text is copied into saved because a later setenv may invalidate the pointer getenv
    // returns.
    const char* v = getenv(name);
    saved->set = v != nullptr;
    saved->value = v ? v : "";
  }
  static void Restore(const char* name, const Saved& saved) {
    if (saved.set) {
      setenv(name, saved.value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  Saved home_, config_;
};

// The steps build on each other: directories made earlier stay, so home/Pictures is there as the
// fallback in each step after the second.
TEST_F(PicturesDirectory, TheUsersOwnFirstThenPicturesThenNone) {
  EXPECT_EQ(PcPicturesDirectory(), "") << "no user-dirs file, no ~/Pictures";
  const std::string pictures = Made("home/Pictures");
  EXPECT_EQ(PcPicturesDirectory(), pictures) << "~/Pictures";
  UserDirs("$HOME/Bilder");
  EXPECT_EQ(PcPicturesDirectory(), pictures) << "the one named is missing";
  const std::string bilder = Made("home/Bilder");
  EXPECT_EQ(PcPicturesDirectory(), bilder) << "the one named";
  UserDirs("$HOME/");
  EXPECT_EQ(PcPicturesDirectory(), pictures) << "turned off: the home";
  // Creates an empty file and closes it at once. The path then exists, so a lookup that only asked
  // for existence would wrongly accept it.
  std::ofstream(root_ / "home" / "file");
  UserDirs("$HOME/file");
  EXPECT_EQ(PcPicturesDirectory(), pictures) << "a file, not a directory";
}
#endif

}  // namespace
