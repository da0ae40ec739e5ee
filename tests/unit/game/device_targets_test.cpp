// Every writer that replaces a file (the table, the settings, a replay, a
// headless output, a screenshot) replaces only a plain file or a missing
// name. A device, a FIFO or a socket named as the file, or as a link's
// target, is written into where that makes sense (the null device drops the
// bytes) or refused, and is never replaced. Run as root in a private mount
// namespace with a /dev of its own, so that a writer that did replace
// /dev/null replaces only the test's copy.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "frontend/scorefile.h"
#include "platform/config.h"
#include "platform/headless/headless.h"
#include "platform/present/screenshot.h"
#include "platform/replay.h"
#include "support/child.h"

namespace fs = std::filesystem;

namespace {

struct Writer {
  const char* intent;
  // Writes `path`; true when the writer says it succeeded, with
  // `discarded` set when it says the bytes went nowhere.
  std::function<bool(const std::string& path, bool* discarded)> write;
  bool nullTakes;  // the null device is written into (else refused)
};

const Writer kWriters[] = {
    {"the high-score table",
     [](const std::string& path, bool*) {
       return SaveTopScoreFile(path.c_str(), DefaultTopScoreTable(), nullptr);
     },
     false},
    {"the settings",
     [](const std::string& path, bool*) {
       std::string error;
       PcConfig config;
       config.hasMute = true;
       return PcWriteConfig(path, config, &error);
     },
     true},
    {"a replay",
     [](const std::string& path, bool* discarded) {
       ReplayFile file;
       std::string error;
       const bool ok =
           file.Create(path, "a replay's first bytes", &error, discarded);
       file.Append("and more");
       file.Close();
       return ok;
     },
     true},
    {"a headless output",
     [](const std::string& path, bool*) { return PcWriteStateFile(path); },
     true},
    {"a screenshot",
     [](const std::string& path, bool*) {
       return PcWriteShownPng(path, 64, 48);
     },
     true},
};

struct Target {
  const char* intent;
  const char* name;   // what the writer is given
  const char* lands;  // the special file it leads to
  mode_t kind;        // what that must still be afterwards
  bool isNull;
};
const Target kTargets[] = {
    {"the null device", "/dev/null", "/dev/null", S_IFCHR, true},
    {"a link to the null device", "/dev/link-null", "/dev/null", S_IFCHR, true},
    {"another device", "/dev/full", "/dev/full", S_IFCHR, false},
    {"a FIFO no one reads", "/dev/fifo", "/dev/fifo", S_IFIFO, false},
    {"a link to a FIFO", "/dev/link-fifo", "/dev/fifo", S_IFIFO, false},
    {"a socket", "/dev/sock", "/dev/sock", S_IFSOCK, false},
};

// A /dev of this process's own: its null device, a second device, a FIFO,
// a socket and links to two of them. "" when ready, else why not.
std::string PrivateDev() {
  if (unshare(CLONE_NEWNS) != 0)
    return std::string("no private mount namespace (") + std::strerror(errno) +
           ")";
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("traxel-dev", "/dev", "tmpfs", 0, "mode=755") != 0)
    return std::string("no /dev of its own (") + std::strerror(errno) + ")";
  if (mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod("/dev/full", S_IFCHR | 0666, makedev(1, 7)) != 0)
    return std::string("no device nodes (") + std::strerror(errno) + ")";
  mkfifo("/dev/fifo", 0666);
  symlink("/dev/null", "/dev/link-null");
  symlink("/dev/fifo", "/dev/link-fifo");
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  std::strcpy(at.sun_path, "/dev/sock");
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    return "no socket";
  return "";
}

std::string DevListing() {
  std::string names;
  for (const auto& e : fs::directory_iterator("/dev"))
    names += e.path().filename().string() + " ";
  return names;
}

// Runs one writer on one target in a child with its own /dev. What it
// found wrong, "" when all was right, or "skip: why".
std::string RunCell(const Writer& w, const Target& t) {
  return SaidByChild([&] {
    alarm(10);  // a writer waiting on the FIFO fails instead of hanging
    std::string wrong = PrivateDev();
    if (!wrong.empty()) {
      wrong = "skip: " + wrong;
    } else {
      const std::string before = DevListing();
      bool discarded = false;
      const bool ok = w.write(t.name, &discarded);
      const bool takes = t.isNull && w.nullTakes;
      if (ok != takes) wrong += ok ? "said it wrote; " : "refused; ";
      if (t.isNull && w.nullTakes && std::strcmp(w.intent, "a replay") == 0 &&
          !discarded)
        wrong += "did not say the replay was discarded; ";
      struct stat info;
      if (lstat(t.lands, &info) != 0 || (info.st_mode & S_IFMT) != t.kind)
        wrong += std::string(t.lands) + " was replaced; ";
      else if (t.kind == S_IFCHR &&
               info.st_rdev != makedev(1, t.isNull ? 3 : 7))
        wrong += std::string(t.lands) + " is another device now; ";
      if (std::strcmp(t.name, t.lands) != 0 &&
          (lstat(t.name, &info) != 0 || !S_ISLNK(info.st_mode)))
        wrong += "the link was replaced; ";
      const std::string after = DevListing();
      if (after != before) wrong += "/dev now holds: " + after + "; ";
    }
    return wrong;
  });
}

TEST(SpecialTargetsTest, NoWriterReplacesADeviceAFifoOrASocket) {
  PcUseHeadless();
  for (const Writer& w : kWriters) {
    for (const Target& t : kTargets) {
      SCOPED_TRACE(std::string(w.intent) + " to " + t.intent);
      const std::string wrong = RunCell(w, t);
      if (wrong.rfind("skip: ", 0) == 0) GTEST_SKIP() << wrong.substr(6);
      EXPECT_EQ(wrong, "");
    }
  }
}

}  // namespace
