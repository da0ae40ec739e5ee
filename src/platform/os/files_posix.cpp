// The file module (files.h) on a POSIX system.
//
// Index: Helpers - Reading - Replacing a file - An open file - The lock -
// Names and directories.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/os/files.h"

// ---- Helpers ----
namespace {

std::string Reason(int error) { return std::strerror(error); }

// Writes all of `bytes` to `fd`: 0, or the errno value of what stopped it.
// A write that makes no progress without an error of its own (a full disk
// can answer a short write, then 0) is told as the disk having no room,
// never by whatever errno held before.
int WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

// True when `fd` is still the file that `path` names: a file locked through
// an old name may have been removed or replaced under that name meanwhile.
bool StillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void SyncDirectory(const std::string& path) {
  const int dir =
      open(PcDirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// What a name that is not a regular file holds, as a reason for refusing
// to replace it.
std::string NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return Reason(EISDIR);
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

bool IsNullDevice(const struct stat& info) {
  struct stat null;
  return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 &&
         S_ISCHR(null.st_mode) && info.st_rdev == null.st_rdev;
}

// A replace killed between creating its temporary file and the rename leaves
// that file behind. Its writer holds a lock on it from the moment it is made
// until it is renamed, so a temporary file whose lock can be taken has no
// live writer and is removed. The lock, unlike a process id in the name,
// says the same from every process namespace (a container, another host on
// a shared disk).
void RemoveStaleTemporaries(const std::string& target, bool hidden) {
  const std::string dir = PcDirectoryOf(target);
  const std::string prefix =
      (hidden ? "." : "") + target.substr(target.rfind('/') + 1) + ".tmp-";
  for (const std::string& name : PcListDirectory(dir)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string file = dir + name;
    const int fd =
        open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, file)) {
      unlink(file.c_str());
    }
    close(fd);
  }
}

// Creates a fresh temporary file beside `target` (same directory, so the
// rename is atomic). O_EXCL never reuses or follows what is already there.
// With `lockTemporary` it is locked for as long as it stays open. -1 with
// the errno value in `error` when none can be made.
int CreateTemporary(const std::string& target, const PcReplacePolicy& policy,
                    std::string* temp, int* error) {
  const std::size_t slash = target.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? target : target.substr(slash + 1);
  const mode_t mode = policy.shareable ? 0666 : 0644;
  *error = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = dir + (policy.hiddenTemporary ? "." : "") + base + ".tmp-" +
            std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd =
        open(temp->c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *error = errno;
      break;
    }
    *error = 0;
    if (!policy.lockTemporary) return fd;
    // A file system without locks leaves it unlocked, and then no cleanup
    // can take its lock either. Lost to a cleanup that caught it between
    // the creation and the lock: try the next name.
    if ((flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        !StillNamed(fd, *temp)) {
      close(fd);
      continue;
    }
    return fd;
  }
  if (*error == 0) *error = EEXIST;
  temp->clear();
  return -1;
}

}  // namespace

// ---- Reading ----

bool PcReadSmallFile(const std::string& path, std::size_t limit,
                     std::string* bytes, PcReadFailure* failure) {
  auto fail = [&](PcReadFailure::Kind kind, int error) {
    if (failure) *failure = {kind, error ? Reason(error) : ""};
    return false;
  };
  // Non-blocking, so that a pipe left under the file's name cannot hang the
  // program; only a regular file is read.
  const int fd =
      open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return fail(
        errno == ENOENT ? PcReadFailure::Missing : PcReadFailure::Failed,
        errno);
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return fail(PcReadFailure::Failed, error);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return fail(S_ISDIR(info.st_mode) ? PcReadFailure::Directory
                                      : PcReadFailure::NotRegular,
                0);
  }
  bytes->clear();
  char chunk[4096];
  while (bytes->size() < limit) {
    const std::size_t want = std::min(sizeof chunk, limit - bytes->size());
    const ssize_t got = read(fd, chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return fail(PcReadFailure::Failed, error);
    }
    if (got == 0) break;
    bytes->append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  if (failure) *failure = {};
  return true;
}

bool PcReadWholeFile(const std::string& path, std::string* bytes,
                     std::string* reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *reason = Reason(errno);
    return false;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) *reason = Reason(errno);
      close(fd);
      return got == 0;
    }
    bytes->append(chunk, static_cast<std::size_t>(got));
  }
}

// ---- Replacing a file ----

bool PcReplaceFile(const std::string& path, std::string_view bytes,
                   const PcReplacePolicy& policy, PcReplaceResult* result,
                   PcOpenFile* keepOpen) {
  *result = {};
  auto fail = [&](PcReplaceResult::Stage stage, int error,
                  std::string reason = "") {
    result->stage = stage;
    result->error = error;
    result->reason = reason.empty() ? Reason(error) : std::move(reason);
    return false;
  };
  result->target = path;
  struct stat named {};
  if (policy.followLink && lstat(path.c_str(), &named) == 0 &&
      S_ISLNK(named.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return fail(PcReplaceResult::FollowLink, errno);
    result->target = resolved;
    std::free(resolved);
  }
  const std::string& target = result->target;

  // What is there now, a link followed: only a regular file is replaced.
  struct stat old {};
  const bool hadOld = stat(target.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) {
    if (policy.nullDiscards && IsNullDevice(old)) {
      result->discarded = true;
      if (keepOpen) {
        keepOpen->Close();
        keepOpen->handle_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
      }
      return true;
    }
    return fail(PcReplaceResult::NotRegular,
                S_ISDIR(old.st_mode) ? EISDIR : EINVAL,
                NotRegularReason(old.st_mode));
  }
  if (hadOld && policy.keepReadOnly && access(target.c_str(), W_OK) != 0)
    return fail(PcReplaceResult::ReadOnly, errno);

  const std::size_t slash = target.rfind('/');
  if (policy.makeDirectories && slash != std::string::npos && slash > 0) {
    result->directory = target.substr(0, slash);
    std::string why;
    if (!PcMakeDirectories(result->directory, false, &why))
      return fail(PcReplaceResult::MakeDirectory, errno, why);
  }

  int error = 0;
  const int fd = CreateTemporary(target, policy, &result->temporary, &error);
  if (fd < 0) return fail(PcReplaceResult::CreateTemporary, error);
  const std::string& temp = result->temporary;

  // The file's permissions are kept, but not set-user-id, set-group-id or
  // sticky: the new file belongs to whoever wrote it, and a set-id bit
  // would hand that user's rights to anyone who may run it.
  if (policy.keepMode && hadOld && fchmod(fd, old.st_mode & 0777) != 0)
    error = errno;
  if (error == 0) error = WriteAllTo(fd, bytes);
  if (error == 0 && policy.sync && fsync(fd) != 0) error = errno;
  // A locked temporary is renamed while still open, so that its lock holds
  // until it has its real name; a file kept open is too. Any other is closed
  // first, where a late write error can still show.
  const bool closeFirst = !policy.lockTemporary && keepOpen == nullptr;
  if (closeFirst && close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    unlink(temp.c_str());
    if (!closeFirst) close(fd);
    return fail(PcReplaceResult::Replace, error);
  }
  if (error != 0) {
    unlink(temp.c_str());
    if (!closeFirst) close(fd);
    return fail(PcReplaceResult::Write, error);
  }
  if (keepOpen) {
    keepOpen->Close();
    keepOpen->handle_ = fd;
  } else if (!closeFirst) {
    close(fd);  // after fsync, a late error here has nothing left to lose
  }
  if (policy.lockTemporary)
    RemoveStaleTemporaries(target, policy.hiddenTemporary);
  // Make the rename itself durable; the file is already whole either way.
  if (policy.sync) SyncDirectory(target);
  return true;
}

// ---- An open file ----

bool PcOpenFile::WriteAll(std::string_view bytes, int* error) {
  const int got =
      handle_ < 0 ? EBADF : WriteAllTo(static_cast<int>(handle_), bytes);
  if (error) *error = got;
  return got == 0;
}

bool PcOpenFile::IsNamed(const std::string& path) const {
  return handle_ >= 0 && StillNamed(static_cast<int>(handle_), path);
}

bool PcOpenFile::Sync() {
  return handle_ >= 0 && fsync(static_cast<int>(handle_)) == 0;
}

void PcOpenFile::Close() {
  if (handle_ < 0) return;
  close(static_cast<int>(handle_));
  handle_ = -1;
}

// ---- The lock ----

bool PcTakeLock(const std::string& lockPath, int waitMs, PcOpenFile* held) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(waitMs);
  held->Close();
  int fd = -1;
  for (;;) {
    if (fd < 0) {
      // Non-blocking and no link followed: whatever else may be planted
      // under the name, only a regular file serves as the lock. Opened for
      // reading only, which is all a lock needs, so that another user's
      // lock file in a shared directory locks this program out too.
      fd = open(lockPath.c_str(),
                O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      if (fd < 0) return false;
      struct stat info;
      if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
      }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed(fd, lockPath)) {
        held->handle_ = fd;
        return true;
      }
      close(fd);
      fd = -1;
      continue;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) {
      close(fd);
      return false;
    }
    usleep(1000);
  }
}

void PcReleaseLock(const std::string& lockPath, PcOpenFile* held) {
  if (!held->IsOpen()) return;
  unlink(lockPath.c_str());  // while still held, so no one else's is removed
  held->Close();
}

// ---- Names and directories ----

PcFileKind PcKindOf(const std::string& path, bool followLink) {
  struct stat info;
  const int got =
      followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (got != 0) return PcFileKind::Missing;
  if (S_ISREG(info.st_mode)) return PcFileKind::Regular;
  if (S_ISDIR(info.st_mode)) return PcFileKind::Directory;
  if (S_ISLNK(info.st_mode)) return PcFileKind::Link;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return PcFileKind::Device;
  return PcFileKind::Other;
}

std::int64_t PcFileSize(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool PcMayWrite(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}

bool PcMayWriteIn(const std::string& directory) {
  return access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string PcDirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos
             ? std::string("./")
             : std::string(path.substr(0, slash + 1));
}

std::string PcAbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::string cwd = PcCurrentDirectory();
  return cwd.empty() ? path : cwd + "/" + path;
}

std::string PcCurrentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  std::string here = cwd ? cwd : "";
  std::free(cwd);
  return here;
}

bool PcChangeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

bool PcMakeDirectories(const std::string& dir, bool lastPrivate,
                       std::string* reason) {
  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    *reason = dir + " is not a directory";
    errno = ENOTDIR;
    return false;
  }
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *reason = "cannot make " + part + ": " + Reason(errno);
      return false;
    }
  }
  if (mkdir(dir.c_str(), lastPrivate ? 0700 : 0755) != 0 && errno != EEXIST) {
    *reason = "cannot make " + dir + ": " + Reason(errno);
    return false;
  }
  return true;
}

namespace {

// In every private temporary directory, held locked by its run.
constexpr const char* kDirectoryLock = ".lock";

std::string TemporaryBase() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

// Removes the directory `name` in `base` when no run holds its lock any
// more: only a directory of this user, never through a link, and only the
// plain files in it.
void ClearIfStale(int base, const char* name) {
  struct stat info;
  if (fstatat(base, name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
    return;
  const int dir =
      openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  const int lock =
      openat(dir, kDirectoryLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) {
    fchmod(dir, 0700);  // its run may have made it read-only
    if (DIR* listing = fdopendir(dup(dir))) {
      while (const dirent* entry = readdir(listing)) {
        const std::string_view file = entry->d_name;
        if (file != "." && file != "..") unlinkat(dir, entry->d_name, 0);
      }
      closedir(listing);
    }
    unlinkat(base, name, AT_REMOVEDIR);
  }
  if (lock >= 0) close(lock);
  close(dir);
}

}  // namespace

bool PcMakeTemporaryDirectory(const std::string& prefix, std::string* path,
                              PcOpenFile* held, std::string* reason) {
  std::string name = TemporaryBase() + "/" + prefix + "XXXXXX";
  if (!mkdtemp(name.data())) {
    *reason = Reason(errno);
    return false;
  }
  *path = name;
  held->Close();
  const std::string lock = name + "/" + kDirectoryLock;
  const int fd = open(
      lock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    flock(fd, LOCK_EX | LOCK_NB);
    held->handle_ = fd;
  }
  return true;
}

void PcClearStaleTemporaryDirectories(const std::string& prefix) {
  const std::string basePath = TemporaryBase();
  const int base = open(basePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return;
  for (const std::string& name : PcListDirectory(basePath)) {
    if (name.compare(0, prefix.size(), prefix) == 0)
      ClearIfStale(base, name.c_str());
  }
  close(base);
}

std::string PcRealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string name = real ? real : "";
  std::free(real);
  return name;
}

std::string PcProgramPath() { return PcRealPath("/proc/self/exe"); }

std::vector<std::string> PcListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

bool PcCreateNewFile(const std::string& path, std::string_view bytes,
                     bool readOnly, std::string* reason) {
  const int fd = open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = Reason(errno);
    return false;
  }
  int error = WriteAllTo(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  bool ok = error == 0;
  if (!ok) *reason = Reason(error);
  if (ok && readOnly && chmod(path.c_str(), 0444) != 0) {
    ok = false;
    *reason = Reason(errno);
  }
  return ok;
}

void PcCopyToNewFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return;
  const int out = open(
      to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  char chunk[65536];
  ssize_t got = 0;
  while (out >= 0 && (got = read(in, chunk, sizeof chunk)) > 0)
    if (WriteAllTo(out, std::string_view(chunk, static_cast<std::size_t>(got))))
      break;
  close(in);
  if (out >= 0) close(out);
}

bool PcRemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool PcRemoveDirectory(const std::string& path) {
  return rmdir(path.c_str()) == 0;
}

void PcSetDirectoryWritable(const std::string& directory, bool writable) {
  chmod(directory.c_str(), writable ? 0700 : 0500);
}
