// The file module's replace, each writer's policy crossed with what may be
// found under the name or around it. Every case runs in a child of its own:
// the read-only cases as a user whom file modes bind (root drops to nobody),
// the file-size limit under its own rlimit, the full disk on a small tmpfs in
// a private mount namespace. The child checks the files itself (a private
// mount is gone once it ends) and reports what it found wrong.
#include "platform/os/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/child.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The four writers' policies, as their callers state them.
struct Policy {
  const char* intent;
  PcReplacePolicy policy;
};
PcReplacePolicy TablePolicy() {
  PcReplacePolicy p;
  p.keepMode = p.keepReadOnly = p.lockTemporary = p.shareable = true;
  return p;
}
PcReplacePolicy SettingsPolicy() {
  PcReplacePolicy p;
  p.followLink = p.keepMode = p.keepReadOnly = true;
  p.makeDirectories = p.nullDiscards = true;
  return p;
}
PcReplacePolicy ReplayPolicy() {
  PcReplacePolicy p;
  p.nullDiscards = true;
  return p;
}
PcReplacePolicy OutputPolicy() {
  PcReplacePolicy p;
  p.hiddenTemporary = p.shareable = p.nullDiscards = true;
  p.sync = false;
  return p;
}
const Policy kPolicies[] = {
    {"the table: keeps the mode and a read-only file, locks its temporary",
     TablePolicy()},
    {"the settings: follows a link, keeps the mode and a read-only file",
     SettingsPolicy()},
    {"a replay: replaces the name, kept open", ReplayPolicy()},
    {"an output: hidden temporary, no flush", OutputPolicy()},
};
enum { kTable, kSettings, kReplay, kOutput };

// What one case expects of one policy: replaced, or refused at `stage` with
// the system's `error` (0: any).
struct Expect {
  bool replaced;
  PcReplaceResult::Stage stage = PcReplaceResult::None;
  int error = 0;
};
constexpr Expect kReplaced{true};

// What the child sees: the name to replace is dir/"f".
struct Ctx {
  std::string dir, name, other;  // `other`: a second name (link, target)
  bool replaced;                 // what the policy expects
  int policy;
};
using Check = std::function<std::string(const Ctx&)>;

const std::string kOld = "old bytes\n";
const std::string kNew = "the new bytes\n";
const std::string kBig(256 * 1024, 'x');  // past the limits below

struct Case {
  const char* intent;
  std::function<void(const Ctx&)> plant;
  Check check;  // beyond the result: "" when the files are right
  Expect expect[4];
  enum Environment { Plain, AsUser, SizeLimit, FullDisk } env = Plain;
  const std::string* bytes = &kNew;
};

std::string Mismatch(const char* what, const std::string& got,
                     const std::string& want) {
  return got == want ? ""
                     : std::string(what) + " holds \"" + got.substr(0, 40) +
                           "\", not \"" + want.substr(0, 40) + "\"; ";
}

// The name holds the new bytes as a plain file, or still the old ones.
std::string NameAsExpected(const Ctx& c) {
  struct stat info;
  if (lstat(c.name.c_str(), &info) != 0) return "the name is gone; ";
  if (!c.replaced) return Mismatch("the name", Slurp(c.name), kOld);
  if (!S_ISREG(info.st_mode)) return "the name is not a plain file; ";
  return Mismatch("the name", Slurp(c.name), kNew);
}

const Case kCases[] = {
    {"a read-only directory: nothing can be made beside the file",
     [](const Ctx& c) {
       Put(c.name, kOld);
       chmod(c.dir.c_str(), 0555);
     },
     NameAsExpected,
     {{false, PcReplaceResult::CreateTemporary, EACCES},
      {false, PcReplaceResult::CreateTemporary, EACCES},
      {false, PcReplaceResult::CreateTemporary, EACCES},
      {false, PcReplaceResult::CreateTemporary, EACCES}},
     Case::AsUser},
    {"a read-only file: kept by the table and the settings, replaced by the "
     "others (the directory may be written)",
     [](const Ctx& c) {
       Put(c.name, kOld);
       chmod(c.name.c_str(), 0444);
     },
     [](const Ctx& c) {
       std::string wrong = NameAsExpected(c);
       struct stat info;
       if (c.replaced && stat(c.name.c_str(), &info) == 0 &&
           (info.st_mode & 0200) == 0)
         wrong += "a replaced file without its keepMode is still read-only; ";
       return wrong;
     },
     {{false, PcReplaceResult::ReadOnly, EACCES},
      {false, PcReplaceResult::ReadOnly, EACCES},
      kReplaced,
      kReplaced},
     Case::AsUser},
    {"a symbolic link to a file elsewhere: the settings replace the file it "
     "names, the others the link",
     [](const Ctx& c) {
       Put(c.other, kOld);
       chmod(c.other.c_str(), 0640);
       symlink(c.other.c_str(), c.name.c_str());
     },
     [](const Ctx& c) {
       struct stat info;
       if (lstat(c.name.c_str(), &info) != 0) return std::string("gone; ");
       if (c.policy == kSettings) {
         std::string wrong = S_ISLNK(info.st_mode) ? "" : "the link is gone; ";
         stat(c.other.c_str(), &info);
         if ((info.st_mode & 0777) != 0640) wrong += "its mode was not kept; ";
         return wrong + Mismatch("the link's file", Slurp(c.other), kNew);
       }
       std::string wrong = S_ISREG(info.st_mode) ? "" : "still a link; ";
       return wrong + Mismatch("the name", Slurp(c.name), kNew) +
              Mismatch("the file it named", Slurp(c.other), kOld);
     },
     {kReplaced, kReplaced, kReplaced, kReplaced}},
    {"a hard link: the name gets a file of its own, the other name keeps its "
     "bytes",
     [](const Ctx& c) {
       Put(c.other, kOld);
       link(c.other.c_str(), c.name.c_str());
     },
     [](const Ctx& c) {
       struct stat info;
       stat(c.name.c_str(), &info);
       return NameAsExpected(c) +
              Mismatch("the other name", Slurp(c.other), kOld) +
              (info.st_nlink == 1 ? "" : "the name is still linked; ");
     },
     {kReplaced, kReplaced, kReplaced, kReplaced}},
    {"a FIFO: never waited on, never replaced",
     [](const Ctx& c) { mkfifo(c.name.c_str(), 0644); },
     [](const Ctx& c) {
       struct stat info;
       return lstat(c.name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)
                  ? ""
                  : "the FIFO was replaced; ";
     },
     {{false, PcReplaceResult::NotRegular, EINVAL},
      {false, PcReplaceResult::NotRegular, EINVAL},
      {false, PcReplaceResult::NotRegular, EINVAL},
      {false, PcReplaceResult::NotRegular, EINVAL}}},
    {"a directory under the name: refused, left as it is",
     [](const Ctx& c) {
       mkdir(c.name.c_str(), 0755);
       Put(c.name + "/inside", kOld);
     },
     [](const Ctx& c) {
       return Mismatch("the file inside", Slurp(c.name + "/inside"), kOld);
     },
     {{false, PcReplaceResult::NotRegular, EISDIR},
      {false, PcReplaceResult::NotRegular, EISDIR},
      {false, PcReplaceResult::NotRegular, EISDIR},
      {false, PcReplaceResult::NotRegular, EISDIR}}},
    {"a file-size limit below the new bytes: the old file stays whole",
     [](const Ctx& c) { Put(c.name, kOld); },
     NameAsExpected,
     {{false, PcReplaceResult::Write, EFBIG},
      {false, PcReplaceResult::Write, EFBIG},
      {false, PcReplaceResult::Write, EFBIG},
      {false, PcReplaceResult::Write, EFBIG}},
     Case::SizeLimit,
     &kBig},
    {"a full disk: the old file stays whole",
     [](const Ctx& c) { Put(c.name, kOld); },
     NameAsExpected,
     {{false, PcReplaceResult::Write, ENOSPC},
      {false, PcReplaceResult::Write, ENOSPC},
      {false, PcReplaceResult::Write, ENOSPC},
      {false, PcReplaceResult::Write, ENOSPC}},
     Case::FullDisk,
     &kBig},
};

// Anything a replace may have left beside the name.
std::string TemporariesLeft(const std::string& dir) {
  std::string left;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) left += name + " ";
  }
  return left.empty() ? "" : "left behind: " + left + "; ";
}

// Sets up the case's surroundings in the child. "" when ready; "skip: why"
// when this machine cannot give them.
std::string Prepare(Case::Environment env, const std::string& dir) {
  switch (env) {
    case Case::Plain:
      return "";
    case Case::AsUser:
      if (geteuid() != 0) return "";
      // File modes do not bind root: the case runs as nobody, in a
      // directory of its own.
      if (chown(dir.c_str(), kNobody, kNobody) != 0 ||
          setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
          setuid(kNobody) != 0)
        return std::string("cannot become nobody: ") + std::strerror(errno);
      return "";
    case Case::SizeLimit: {
      signal(SIGXFSZ, SIG_IGN);  // as the program does
      rlimit limit{64 * 1024, 64 * 1024};
      return setrlimit(RLIMIT_FSIZE, &limit) == 0
                 ? ""
                 : std::string("cannot limit the file size: ") +
                       std::strerror(errno);
    }
    case Case::FullDisk:
      // A 64 KiB tmpfs seen by this child alone.
      if (unshare(CLONE_NEWNS) != 0)
        return std::string("skip: no private mount namespace here (") +
               std::strerror(errno) + ")";
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("traxel-test", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        return std::string("skip: cannot mount a small tmpfs (") +
               std::strerror(errno) + ")";
      return "";
  }
  return "";
}

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/traxel-files-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    chmod(root_.c_str(), 0755);  // nobody reaches its own case directory
  }
  void TearDown() override {
    std::error_code ignored;
    for (auto& e : fs::recursive_directory_iterator(root_, ignored))
      chmod(e.path().c_str(), 0755);
    fs::remove_all(root_, ignored);
  }

  // Runs one case under one policy in a child; what it found wrong, or
  // "skip: why".
  std::string RunCase(const Case& k, int policy, int number) {
    const std::string dir = root_ + "/case" + std::to_string(number);
    fs::create_directories(dir);
    return SaidByChild([&] {
      alarm(10);  // a replace that waits on a FIFO fails instead of hanging
      std::string wrong = Prepare(k.env, dir);
      if (wrong.empty()) {
        Ctx c{dir, dir + "/f", dir + "/other", k.expect[policy].replaced,
              policy};
        k.plant(c);
        PcReplaceResult r;
        const bool ok =
            PcReplaceFile(c.name, *k.bytes, kPolicies[policy].policy, &r);
        const Expect& e = k.expect[policy];
        if (ok != e.replaced)
          wrong += ok ? "replaced; " : "refused (" + r.reason + "); ";
        if (!e.replaced && r.stage != e.stage)
          wrong += "stopped at stage " + std::to_string(r.stage) + " (" +
                   r.reason + "), not " + std::to_string(e.stage) + "; ";
        if (!e.replaced && e.error != 0 && r.error != e.error)
          wrong += std::string("told \"") + r.reason + "\", not \"" +
                   std::strerror(e.error) + "\"; ";
        if (!ok && r.reason.empty()) wrong += "no reason given; ";
        wrong += k.check(c) + TemporariesLeft(dir);
      }
      return wrong;
    });
  }

  std::string root_;
};

TEST_F(FilesTest, EachPolicyKeepsTheOldFileOrReplacesItWhole) {
  int number = 0;
  for (const Case& k : kCases) {
    for (int p = 0; p < 4; ++p) {
      SCOPED_TRACE(std::string(k.intent) + " / " + kPolicies[p].intent);
      const std::string wrong = RunCase(k, p, ++number);
      if (wrong.rfind("skip: ", 0) == 0) {
        std::printf("skipped: %s: %s\n", k.intent, wrong.c_str() + 6);
        continue;
      }
      EXPECT_EQ(wrong, "");
    }
  }
}

}  // namespace
