// The OS seam as every system must keep it: names in any letters, the lock
// excluding a second holder, a file kept open after its replace, a dead
// writer's temporary swept away, a replace that fails leaving the old file
// whole, and Ctrl-C ending the run as a player's leaving. Run on Linux and,
// built for Windows, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/places.h"
#include "platform/platform.h"

namespace {

class OsSeamTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(PcMakeTemporaryDirectory("traxel-seam-", &dir_, &held_, &why))
        << why;
  }
  void TearDown() override {
    held_.Close();
    for (const std::string& name : PcListDirectory(dir_)) {
      const std::string path = At(name);
      if (PcKindOf(path, false) == PcFileKind::Directory)
        PcRemoveDirectory(path);
      else
        PcRemoveFile(path);
    }
    PcRemoveDirectory(dir_);
  }
  // What the test made there (the directory's own lock file aside).
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const std::string& name : PcListDirectory(dir_))
      if (name != ".lock") names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string At(const std::string& name) const { return dir_ + "/" + name; }
  std::string Read(const std::string& path) const {
    std::string bytes;
    EXPECT_TRUE(PcReadSmallFile(path, 1 << 20, &bytes)) << path;
    return bytes;
  }
  bool Replace(const std::string& path, std::string_view bytes,
               const PcReplacePolicy& policy = {},
               PcOpenFile* keepOpen = nullptr) {
    PcReplaceResult result;
    return PcReplaceFile(path, bytes, policy, &result, keepOpen);
  }

  std::string dir_;
  PcOpenFile held_;  // the directory's own lock, while it is in use
};

TEST_F(OsSeamTest, NamesInAnyLettersAreWrittenReadListedAndEntered) {
  // A user or folder name with letters beyond ASCII (UTF-8 inside).
  const std::string folder = At("J\xC3\xB6rg \xC3\x9Cnal \xE6\x97\xA5");
  std::string why;
  ASSERT_TRUE(PcMakeDirectories(folder + "/sub", false, &why)) << why;
  const std::string file = folder +
                           "/sub/r\xC3\xAB"
                           "c.trx";
  ASSERT_TRUE(Replace(file, "bytes\r\n"));
  EXPECT_EQ(Read(file), "bytes\r\n");
  EXPECT_EQ(PcFileSize(file), 7);
  ASSERT_EQ(PcListDirectory(folder + "/sub").size(), 1u);
  EXPECT_EQ(PcListDirectory(folder + "/sub")[0],
            "r\xC3\xAB"
            "c.trx");

  const std::string home = PcCurrentDirectory();
  ASSERT_TRUE(PcChangeDirectory(folder + "/sub"));
  EXPECT_EQ(Read("r\xC3\xAB"
                 "c.trx"),
            "bytes\r\n");
  const std::string absolute = PcAbsolutePath(
      "r\xC3\xAB"
      "c.trx");
  ASSERT_TRUE(PcChangeDirectory(home));
  EXPECT_EQ(Read(absolute), "bytes\r\n") << absolute;
  EXPECT_TRUE(PcRemoveFile(file));
  EXPECT_TRUE(PcRemoveDirectory(folder + "/sub"));
  EXPECT_TRUE(PcRemoveDirectory(folder));
}

TEST_F(OsSeamTest, TheLockKeepsASecondHolderOutUntilReleased) {
  const std::string lock = At("traxel.scr.lock");
  PcOpenFile first, second;
  ASSERT_TRUE(PcTakeLock(lock, 0, &first));
  EXPECT_FALSE(PcTakeLock(lock, 50, &second)) << "taken twice at once";
  PcReleaseLock(lock, &first);
  EXPECT_EQ(PcKindOf(lock), PcFileKind::Missing) << "the companion file stays";
  ASSERT_TRUE(PcTakeLock(lock, 0, &second)) << "not to be had after release";
  PcReleaseLock(lock, &second);
}

TEST_F(OsSeamTest, AFileKeptOpenAfterItsReplaceTakesWhatFollows) {
  const std::string file = At("last.trx");
  ASSERT_TRUE(Replace(file, "old"));
  PcOpenFile open;
  ASSERT_TRUE(Replace(file, "head;", {}, &open));
  ASSERT_TRUE(open.IsOpen());
  ASSERT_TRUE(open.WriteAll("more;"));
  EXPECT_TRUE(open.Sync());
  open.Close();
  EXPECT_EQ(Read(file), "head;more;");
  EXPECT_EQ(Names(), std::vector<std::string>{"last.trx"})
      << "a temporary was left";
}

TEST_F(OsSeamTest, ADeadWritersTemporaryGoesWithTheNextLockedReplace) {
  const std::string table = At("traxel.scr");
  std::string why;
  // As a writer killed before its rename leaves it.
  ASSERT_TRUE(PcCreateNewFile(table + ".tmp-99999-0", "half", false, &why))
      << why;
  PcReplacePolicy policy;
  policy.lockTemporary = true;
  ASSERT_TRUE(Replace(table, "whole", policy));
  EXPECT_EQ(Read(table), "whole");
  EXPECT_EQ(Names(), std::vector<std::string>{"traxel.scr"});
}

TEST_F(OsSeamTest, AReplaceThatFailsLeavesTheOldFileWholeAndNoTemporary) {
  // A directory under the name is never replaced.
  std::string why;
  ASSERT_TRUE(PcMakeDirectories(At("shot.png"), false, &why)) << why;
  PcReplaceResult result;
  EXPECT_FALSE(PcReplaceFile(At("shot.png"), "png", {}, &result));
  EXPECT_EQ(result.stage, PcReplaceResult::NotRegular);
  EXPECT_EQ(PcKindOf(At("shot.png")), PcFileKind::Directory);
  // A missing directory above the name, not to be made: nothing at all.
  EXPECT_FALSE(PcReplaceFile(At("no/such/dir/traxel.conf"), "x", {}, &result));
  EXPECT_EQ(Names(), std::vector<std::string>{"shot.png"});
}

}  // namespace

// ---- Interrupts ----

namespace {

#ifndef _WIN32
// SIGINT reaches the program as Ctrl-C sends it; the next platform check
// unwinds as a player's leaving, so the run's best score is saved on the
// way out.
void InterruptThenCheck() {
  PcInstallSignalHandlers();
  std::raise(SIGINT);
  if (!PcSignalNoted()) std::_Exit(4);
  try {
    PcCheckSignal();
  } catch (const ProgramExit& e) {
    std::_Exit(e.status == 0 && e.left ? 0 : 2);
  }
  std::_Exit(5);
}
#endif

TEST(OsSignals, CtrlCEndsTheRunAsLeaving) {
#ifdef _WIN32
  // Wine sends a console's Ctrl-C event only through a terminal: the
  // Windows tests type it at traxel.exe in a pseudo-terminal instead.
  GTEST_SKIP() << "Ctrl-C is typed at traxel.exe by the Windows tests";
#else
  // exit 0: unwound as leaving; 2: unwound but not as leaving; 4: never
  // noted; 5: noted but no unwinding.
  EXPECT_EXIT(InterruptThenCheck(), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
