// Files as the program writes and reads them, the same on every system:
// reading a small file, replacing a file whole (a crash never leaves half a
// file), the high-score table's lock, and the few questions asked about a
// name. Paths are UTF-8 strings. Each system's implementation stands in its
// own files beside this one (files_posix.cpp; files_*_windows.cpp).
//
// Index: Reading - Replacing a file - An open file - The lock - Names and
// directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Reading ----

// Why a file could not be read.
struct PcReadFailure {
  enum Kind { None, Missing, Directory, NotRegular, Failed };
  Kind kind = None;
  std::string reason;  // the system's words
};

// Reads at most `limit` bytes of the regular file `path`. False when it
// cannot be opened or read or is not a regular file (a directory, a FIFO, a
// device: never waited on), with the reason in `failure` when given.
bool PcReadSmallFile(const std::string& path, std::size_t limit,
                     std::string* bytes, PcReadFailure* failure = nullptr);

// Reads the whole of `path`, which may be a pipe (read to its end). False
// with the reason when it cannot be opened or read, or is a directory.
bool PcReadWholeFile(const std::string& path, std::string* bytes,
                     std::string* reason);

// ---- Replacing a file ----

// How a file is replaced. Every replace writes a fresh temporary file beside
// the target, created exclusively (never reusing or following what is there),
// and renames it over the target once it is whole: a reader sees the old file
// or the new one, never half of either.
//
// Only a regular file or a missing name is ever replaced. A directory, a
// device, a FIFO or a socket under the name (or as a symbolic link's target)
// is refused with the reason, except the null device where `nullDiscards`
// asks for it: then nothing is written and the result says so.
struct PcReplacePolicy {
  // A symbolic link under the name: true replaces the file it names and the
  // link stays; false replaces the link itself with the new file, so the
  // file it named is never written.
  bool followLink = false;
  // The new file keeps the permissions of the file it replaces (never its
  // set-user-id, set-group-id or sticky bits).
  bool keepMode = false;
  // A file that this user may not write is left as it is (refused), as an
  // edit in place would leave it.
  bool keepReadOnly = false;
  // The temporary file is locked while it is written, and afterwards the
  // name's left-over temporaries whose lock can be taken (their writer died)
  // are removed.
  bool lockTemporary = false;
  // A new file may be written by others as far as the umask lets them
  // (a table shared by a group); else only its owner writes it.
  bool shareable = false;
  // Flushed to the disk before the rename, and the rename made durable.
  bool sync = true;
  // The temporary file's name starts with a dot (".NAME.tmp-...") instead
  // of being "NAME.tmp-...".
  bool hiddenTemporary = false;
  // Missing directories above the target are made: the ones above the last
  // private (0700), the last one 0755.
  bool makeDirectories = false;
  // The null device under the name, or as a link's target, takes the bytes
  // and drops them: nothing is replaced and `PcReplaceResult::discarded` is
  // set. Without it the null device is refused like any other device.
  bool nullDiscards = false;
};

struct PcReplaceResult {
  // Where a replace stopped; None on success.
  enum Stage {
    None,
    FollowLink,  // the link under the name could not be followed
    NotRegular,  // a directory, device, FIFO or socket: never replaced
    ReadOnly,    // keepReadOnly and the file may not be written
    MakeDirectory,
    CreateTemporary,
    Write,    // writing, flushing or closing the temporary failed
    Replace,  // the rename over the target failed
  };
  Stage stage = None;
  int error = 0;           // as an errno value (EACCES, ENOSPC, EISDIR, ...)
  std::string reason;      // the system's words, or what the name holds
  std::string target;      // the file meant (a followed link's target)
  std::string temporary;   // the temporary file, when one was made
  std::string directory;   // the directory that could not be made
  bool discarded = false;  // the null device took the bytes
};

class PcOpenFile;

// Replaces `path` with `bytes` under `policy`. On any failure the old file is
// left whole and no temporary remains; `result` says where and why. With
// `keepOpen` the new file stays open there for appending (a replay being
// recorded); when the null device discarded the bytes it is open on the null
// device.
bool PcReplaceFile(const std::string& path, std::string_view bytes,
                   const PcReplacePolicy& policy, PcReplaceResult* result,
                   PcOpenFile* keepOpen = nullptr);

// ---- An open file ----

// A file held open for writing (a replay being recorded) or for its lock.
// Closed when it goes.
class PcOpenFile {
 public:
  PcOpenFile() = default;
  PcOpenFile(const PcOpenFile&) = delete;
  PcOpenFile& operator=(const PcOpenFile&) = delete;
  ~PcOpenFile() { Close(); }

  bool IsOpen() const { return handle_ >= 0; }
  // Writes all of `bytes`. False, with the errno value saying why, when not
  // all of them could be written (a full disk, a file-size limit).
  bool WriteAll(std::string_view bytes, int* error = nullptr);
  // Whether `path` (no link followed) still names this file: another
  // program may have put its own file under the name meanwhile.
  bool IsNamed(const std::string& path) const;
  // Flushes to the disk.
  bool Sync();
  void Close();

  // The system's handle (a file descriptor, a HANDLE as an integer); for the
  // implementation of this module only.
  std::intptr_t handle_ = -1;
};

// ---- The lock ----

// Takes an exclusive lock on the companion file `lockPath`, made if missing
// and removed again when released, so that between uses only the guarded
// file is there. Only a regular file serves (no link followed, nothing waited
// on); a lock taken on a file its last holder removed meanwhile is taken
// again on the file now under the name. Waits up to `waitMs`. False when no
// lock was had in that time or none can be had here at all.
bool PcTakeLock(const std::string& lockPath, int waitMs, PcOpenFile* held);
// Removes the companion file while still holding it, then lets go.
void PcReleaseLock(const std::string& lockPath, PcOpenFile* held);

// ---- Names and directories ----

// What a name holds. A symbolic link is followed unless `followLink` is
// false, and then reads as Link.
enum class PcFileKind { Missing, Regular, Directory, Link, Device, Other };
PcFileKind PcKindOf(const std::string& path, bool followLink = true);
// The size of the file `path` names (links followed); -1 when it has none.
std::int64_t PcFileSize(const std::string& path);
// Whether this user may write the file (links followed).
bool PcMayWrite(const std::string& path);
// Whether this user may make and remove files in the directory.
bool PcMayWriteIn(const std::string& directory);

// The directory part of `path` with its trailing separator ("./" for a bare
// name).
std::string PcDirectoryOf(std::string_view path);
// `path` made absolute from the current directory.
std::string PcAbsolutePath(const std::string& path);
// The current directory; empty when it cannot be had.
std::string PcCurrentDirectory();
bool PcChangeDirectory(const std::string& path);

// Makes `dir` and its missing parents: the parents private (0700), `dir`
// itself with `lastPrivate` private too, else 0755. False with the reason
// as a sentence, and errno set.
bool PcMakeDirectories(const std::string& dir, bool lastPrivate,
                       std::string* reason);
// Makes a fresh private directory in the system's place for temporary files
// (TMPDIR when it is absolute, else /tmp or the system's own), named
// `prefix` plus a unique ending, and takes the lock of a file in it that
// `held` keeps for as long as the directory is in use. False with the
// reason.
bool PcMakeTemporaryDirectory(const std::string& prefix, std::string* path,
                              PcOpenFile* held, std::string* reason);
// Removes the temporary directories named `prefix`... of this user whose
// lock no one holds any more (their run was killed), with the plain files
// in them; never through a link. One without its lock file may be a run's
// directory being made: it is left.
void PcClearStaleTemporaryDirectories(const std::string& prefix);
// The file `path` leads to, links followed, as a canonical absolute path;
// empty when there is none.
std::string PcRealPath(const std::string& path);
// The running program's own file; empty when it cannot be told.
std::string PcProgramPath();
// The names in a directory, without "." and "..".
std::vector<std::string> PcListDirectory(const std::string& directory);
// Writes `bytes` to the new file `path` (never replacing, never following a
// link), with `readOnly` it may not be written afterwards. False with the
// reason, a true one even for a write cut short.
bool PcCreateNewFile(const std::string& path, std::string_view bytes,
                     bool readOnly, std::string* reason);
// Copies the regular file `from` to the new name `to`; nothing when `to`
// exists or `from` is a link.
void PcCopyToNewFile(const std::string& from, const std::string& to);
bool PcRemoveFile(const std::string& path);
bool PcRemoveDirectory(const std::string& path);
// Lets this user write in the directory again, or makes it read-only
// (files in it can then be neither made nor removed).
void PcSetDirectoryWritable(const std::string& directory, bool writable);
