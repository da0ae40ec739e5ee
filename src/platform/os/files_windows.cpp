// The file module (files.h) on Windows. Names are UTF-8 inside the program
// and UTF-16 at every call here, so any letter in a user's or a folder's name
// works. Both '/' and '\' separate a path's parts.
//
// A replace writes a temporary file beside the target and moves it over the
// target with write-through once it is flushed whole. The temporary file is
// held open without sharing its deletion while it is written, which is what
// tells a live writer's file from one left by a writer that died: only the
// latter can be deleted. The table's lock is a byte lock (LockFileEx) on the
// companion file.
//
// Index: Helpers - Reading - Replacing a file - An open file - The lock -
// Names and directories.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/wide_windows.h"

// ---- Helpers ----
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Windows' error as the errno value the callers tell apart (a full disk, no
// access, a directory under the name).
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

// The words for an errno value, as the same failure reads on every system.
std::string Reason(int error) { return std::strerror(error); }

std::size_t LastSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

HANDLE HandleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t IntOf(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

DWORD AttributesOf(const std::string& path) {
  return GetFileAttributesW(PcWide(path).c_str());
}

bool Exists(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES; }
bool IsDirectory(DWORD attributes) {
  return Exists(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsLink(DWORD attributes) {
  return Exists(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The last part of a path, lower case as far as ASCII goes.
std::string BaseNameLower(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  std::string base(sep == std::string_view::npos ? path : path.substr(sep + 1));
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return base;
}

// The null device under any of its names.
bool IsNullName(const std::string& path) {
  return BaseNameLower(path) == "nul" || path == "/dev/null";
}

// Writes all of `bytes` to `h`: 0, or the errno value of what stopped it.
// A write that makes no progress is told as the disk having no room.
int WriteAllTo(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = bytes.size() > 0x40000000u
                           ? 0x40000000u
                           : static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    if (!WriteFile(h, bytes.data(), want, &put, nullptr))
      return ErrnoOf(GetLastError());
    if (put == 0) return ENOSPC;
    bytes.remove_prefix(put);
  }
  return 0;
}

// The same file: the volume and the file's number on it.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return GetFileInformationByHandle(a, &x) &&
         GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// Opens `path` to ask what it is, without reading it, following a link.
HANDLE OpenToInspect(const std::string& path) {
  return CreateFileW(PcWide(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// What a name that is not a regular file holds, as a reason for refusing
// to replace it; empty for a regular file or a missing name.
std::string NotRegularReason(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (IsDirectory(attributes)) return "Is a directory";
  HANDLE h = OpenToInspect(path);
  // Missing, or there but not to be opened at all (the replace then fails
  // where it moves the new file in).
  if (h == INVALID_HANDLE_VALUE) return "";
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type == FILE_TYPE_CHAR) return "it is a device, not a file";
  if (type == FILE_TYPE_PIPE) return "it is a FIFO, not a file";
  if (type != FILE_TYPE_DISK) return "it is not a regular file";
  return "";
}

// The file a link names, as a full path; empty when it cannot be told.
std::string FinalPath(const std::string& path) {
  HANDLE h = OpenToInspect(path);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::vector<wchar_t> name(MAX_PATH + 1);
  DWORD n = GetFinalPathNameByHandleW(h, name.data(),
                                      static_cast<DWORD>(name.size()), 0);
  if (n >= name.size()) {
    name.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, name.data(),
                                  static_cast<DWORD>(name.size()), 0);
  }
  CloseHandle(h);
  if (n == 0 || n >= name.size()) return "";
  std::wstring full(name.data(), n);
  // "\\?\C:\..." -> "C:\...", "\\?\UNC\host\..." -> "\\host\..."
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
    full = L"\\\\" + full.substr(8);
  else if (full.rfind(L"\\\\?\\", 0) == 0)
    full = full.substr(4);
  return PcUtf8(full);
}

// A replace killed between creating its temporary file and the move leaves
// that file behind. A live writer holds its temporary open without sharing
// its deletion, so a temporary that can be deleted has no writer left.
void RemoveStaleTemporaries(const std::string& target, bool hidden) {
  const std::string dir = PcDirectoryOf(target);
  const std::size_t sep = LastSeparator(target);
  const std::string prefix =
      (hidden ? "." : "") +
      (sep == std::string::npos ? target : target.substr(sep + 1)) + ".tmp-";
  for (const std::string& name : PcListDirectory(dir)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string file = dir + name;
    if (IsLink(AttributesOf(file)) || IsDirectory(AttributesOf(file))) continue;
    DeleteFileW(PcWide(file).c_str());
  }
}

// Creates a fresh temporary file beside `target` (same directory, so the
// move is atomic). CREATE_NEW never reuses or follows what is already there.
// INVALID_HANDLE_VALUE, with the errno value in `error`, when none can be
// made.
HANDLE CreateTemporary(const std::string& target, const PcReplacePolicy& policy,
                       std::string* temp, int* error) {
  const std::size_t sep = LastSeparator(target);
  const std::string dir =
      sep == std::string::npos ? "" : target.substr(0, sep + 1);
  const std::string base =
      sep == std::string::npos ? target : target.substr(sep + 1);
  DWORD last = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = dir + (policy.hiddenTemporary ? "." : "") + base + ".tmp-" +
            std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(attempt);
    // DELETE access lets the file be moved into place through its own
    // handle while it stays open; others may read it, never delete it.
    HANDLE h = CreateFileW(
        PcWide(*temp).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ, nullptr, CREATE_NEW,
        policy.hiddenTemporary ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *error = 0;
      return h;
    }
    last = GetLastError();
    if (last != ERROR_FILE_EXISTS && last != ERROR_ALREADY_EXISTS) break;
  }
  temp->clear();
  *error = ErrnoOf(last);
  return INVALID_HANDLE_VALUE;
}

// Moves the open file `h` over `target` through its own handle (it stays
// open, and nobody can delete it meanwhile): 0 or the errno value.
int MoveOpenFileOver(HANDLE h, const std::string& target) {
  const std::wstring full = PcWide(PcAbsolutePath(target));
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) +
                           full.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, full.data(), full.size() * sizeof(wchar_t));
  if (!SetFileInformationByHandle(h, FileRenameInfo, info,
                                  static_cast<DWORD>(buffer.size())))
    return ErrnoOf(GetLastError());
  return 0;
}

}  // namespace

// ---- Reading ----

bool PcReadSmallFile(const std::string& path, std::size_t limit,
                     std::string* bytes, PcReadFailure* failure) {
  auto fail = [&](PcReadFailure::Kind kind, DWORD error) {
    if (failure) *failure = {kind, error ? Reason(ErrnoOf(error)) : ""};
    return false;
  };
  const DWORD attributes = AttributesOf(path);
  if (IsDirectory(attributes)) return fail(PcReadFailure::Directory, 0);
  HANDLE h =
      CreateFileW(PcWide(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return fail(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                    ? PcReadFailure::Missing
                    : PcReadFailure::Failed,
                error);
  }
  // Only a file on a disk is read: a pipe or a device could make it wait.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return fail(PcReadFailure::NotRegular, 0);
  }
  bytes->clear();
  char chunk[4096];
  while (bytes->size() < limit) {
    const std::size_t want = std::min(sizeof chunk, limit - bytes->size());
    DWORD got = 0;
    if (!ReadFile(h, chunk, static_cast<DWORD>(want), &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      return fail(PcReadFailure::Failed, error);
    }
    if (got == 0) break;
    bytes->append(chunk, got);
  }
  CloseHandle(h);
  if (failure) *failure = {};
  return true;
}

bool PcReadWholeFile(const std::string& path, std::string* bytes,
                     std::string* reason) {
  if (IsDirectory(AttributesOf(path))) {
    *reason = "Is a directory";
    return false;
  }
  HANDLE h =
      CreateFileW(PcWide(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *reason = Reason(ErrnoOf(GetLastError()));
    return false;
  }
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      // A pipe's writer that closed its end is the pipe's end.
      if (error == ERROR_BROKEN_PIPE) return true;
      *reason = Reason(ErrnoOf(error));
      return false;
    }
    if (got == 0) {
      CloseHandle(h);
      return true;
    }
    bytes->append(chunk, got);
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
  if (policy.followLink && IsLink(AttributesOf(path))) {
    const std::string resolved = FinalPath(path);
    if (resolved.empty())
      return fail(PcReplaceResult::FollowLink, ErrnoOf(GetLastError()));
    result->target = resolved;
  }
  const std::string& target = result->target;

  // What is there now, a link followed: only a regular file is replaced.
  if (IsNullName(target)) {
    if (!policy.nullDiscards)
      return fail(PcReplaceResult::NotRegular, EINVAL,
                  "it is a device, not a file");
    result->discarded = true;
    if (keepOpen) {
      keepOpen->Close();
      keepOpen->handle_ = IntOf(
          CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    return true;
  }
  const std::string notRegular = NotRegularReason(target);
  if (!notRegular.empty())
    return fail(PcReplaceResult::NotRegular,
                IsDirectory(AttributesOf(target)) ? EISDIR : EINVAL,
                notRegular);
  const bool hadOld = Exists(AttributesOf(target));
  if (hadOld && policy.keepReadOnly && !PcMayWrite(target))
    return fail(PcReplaceResult::ReadOnly, EACCES);

  const std::size_t sep = LastSeparator(target);
  if (policy.makeDirectories && sep != std::string::npos && sep > 0) {
    result->directory = target.substr(0, sep);
    std::string why;
    if (!PcMakeDirectories(result->directory, false, &why))
      return fail(PcReplaceResult::MakeDirectory, errno, why);
  }

  int error = 0;
  HANDLE h = CreateTemporary(target, policy, &result->temporary, &error);
  if (h == INVALID_HANDLE_VALUE)
    return fail(PcReplaceResult::CreateTemporary, error);
  const std::wstring temp = PcWide(result->temporary);

  // Windows keeps no permission bits on a file (the folder's access rules
  // pass to the new one): keepMode has nothing more to carry over.
  error = WriteAllTo(h, bytes);
  if (error == 0 && policy.sync && !FlushFileBuffers(h))
    error = ErrnoOf(GetLastError());
  // A file kept open or a locked temporary is moved through its own handle
  // while still open; any other is closed first and moved by name, written
  // through to the disk.
  const bool closeFirst = !policy.lockTemporary && keepOpen == nullptr;
  if (closeFirst && !CloseHandle(h) && error == 0)
    error = ErrnoOf(GetLastError());
  if (error != 0) {
    if (!closeFirst) CloseHandle(h);
    DeleteFileW(temp.c_str());
    return fail(PcReplaceResult::Write, error);
  }
  if (closeFirst) {
    if (!MoveFileExW(temp.c_str(), PcWide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      error = ErrnoOf(GetLastError());
  } else {
    error = MoveOpenFileOver(h, target);
  }
  if (error != 0) {
    if (!closeFirst) CloseHandle(h);
    DeleteFileW(temp.c_str());
    return fail(PcReplaceResult::Replace, error);
  }
  if (policy.hiddenTemporary)
    SetFileAttributesW(PcWide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  if (keepOpen) {
    keepOpen->Close();
    keepOpen->handle_ = IntOf(h);
  } else if (!closeFirst) {
    CloseHandle(h);
  }
  if (policy.lockTemporary)
    RemoveStaleTemporaries(target, policy.hiddenTemporary);
  return true;
}

// ---- An open file ----

bool PcOpenFile::WriteAll(std::string_view bytes, int* error) {
  const int got = handle_ < 0 ? EBADF : WriteAllTo(HandleOf(handle_), bytes);
  if (error) *error = got;
  return got == 0;
}

bool PcOpenFile::IsNamed(const std::string& path) const {
  if (handle_ < 0) return false;
  HANDLE named = CreateFileW(
      PcWide(path).c_str(), 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = SameFile(HandleOf(handle_), named);
  CloseHandle(named);
  return same;
}

bool PcOpenFile::Sync() {
  return handle_ >= 0 && FlushFileBuffers(HandleOf(handle_));
}

void PcOpenFile::Close() {
  if (handle_ < 0) return;
  CloseHandle(HandleOf(handle_));
  handle_ = -1;
}

// ---- The lock ----

bool PcTakeLock(const std::string& lockPath, int waitMs, PcOpenFile* held) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(waitMs);
  held->Close();
  const std::wstring name = PcWide(lockPath);
  for (;;) {
    // No link followed: only a plain file on a disk serves as the lock. Its
    // deletion is shared, so that the holder can remove it on release.
    HANDLE h = CreateFileW(
        name.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // A companion file its last holder is removing refuses to open until
      // it is gone: that is a lock still held.
      if (GetLastError() != ERROR_ACCESS_DENIED || Clock::now() >= deadline)
        return false;
      Sleep(1);
      continue;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      CloseHandle(h);
      return false;
    }
    OVERLAPPED whole{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole)) {
      // Taken on a file its holder removed meanwhile: take it again on the
      // file now under the name.
      FILE_STANDARD_INFO standard{};
      if (GetFileInformationByHandleEx(h, FileStandardInfo, &standard,
                                       sizeof standard) &&
          standard.DeletePending) {
        CloseHandle(h);
        continue;
      }
      held->handle_ = IntOf(h);
      return true;
    }
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (error != ERROR_LOCK_VIOLATION || Clock::now() >= deadline) return false;
    Sleep(1);
  }
}

void PcReleaseLock(const std::string& lockPath, PcOpenFile* held) {
  if (!held->IsOpen()) return;
  // While still held, so no one else's is removed.
  DeleteFileW(PcWide(lockPath).c_str());
  held->Close();
}

// ---- Names and directories ----

PcFileKind PcKindOf(const std::string& path, bool followLink) {
  const DWORD attributes = AttributesOf(path);
  if (!Exists(attributes)) return PcFileKind::Missing;
  if (IsLink(attributes)) {
    if (!followLink) return PcFileKind::Link;
    HANDLE h = OpenToInspect(path);
    if (h == INVALID_HANDLE_VALUE) return PcFileKind::Missing;
    CloseHandle(h);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PcFileKind::Directory;
  if (IsNullName(path)) return PcFileKind::Device;
  return PcFileKind::Regular;
}

std::int64_t PcFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(PcWide(path).c_str(), GetFileExInfoStandard, &data))
    return -1;
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) |
         data.nFileSizeLow;
}

bool PcMayWrite(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (!Exists(attributes) || (attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  // The folder's access rules decide the rest: ask by opening it to write.
  HANDLE h =
      CreateFileW(PcWide(path).c_str(), FILE_WRITE_DATA,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(h);
  return true;
}

bool PcMayWriteIn(const std::string& directory) {
  if (!IsDirectory(AttributesOf(directory))) return false;
  // Asked by making a file there that goes again when it is closed.
  std::string probe = directory;
  if (!probe.empty() && !IsSeparator(probe.back())) probe += '\\';
  probe += ".traxel-probe-" + std::to_string(GetCurrentProcessId());
  HANDLE h =
      CreateFileW(PcWide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                      FILE_FLAG_DELETE_ON_CLOSE,
                  nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::string PcDirectoryOf(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? std::string("./")
                                       : std::string(path.substr(0, sep + 1));
}

std::string PcAbsolutePath(const std::string& path) {
  const std::wstring wide = PcWide(path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  return PcUtf8(full);
}

std::string PcCurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return "";
  std::wstring here(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, here.data());
  if (got == 0 || got >= n) return "";
  here.resize(got);
  return PcUtf8(here);
}

bool PcChangeDirectory(const std::string& path) {
  return SetCurrentDirectoryW(PcWide(path).c_str());
}

bool PcMakeDirectories(const std::string& dir, bool /*lastPrivate*/,
                       std::string* reason) {
  // A folder made under the user's own (the application data folder)
  // takes its access rules, which keep it theirs: nothing to set here.
  const DWORD attributes = AttributesOf(dir);
  if (Exists(attributes)) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    *reason = dir + " is not a directory";
    errno = ENOTDIR;
    return false;
  }
  // Each part after the root: "C:\", "\\host\share\" and "/" are not made.
  std::size_t start = 0;
  if (dir.size() >= 2 && dir[1] == ':') start = 2;
  if (dir.rfind("\\\\", 0) == 0 || dir.rfind("//", 0) == 0) {
    start = dir.find_first_of("/\\", 2);  // after host
    if (start != std::string::npos) start = dir.find_first_of("/\\", start + 1);
    if (start == std::string::npos) start = dir.size();
  }
  for (std::size_t i = start + 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !IsSeparator(dir[i])) continue;
    const std::string part = dir.substr(0, i);
    if (part.empty() || IsSeparator(part.back())) continue;
    if (!CreateDirectoryW(PcWide(part).c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS && IsDirectory(AttributesOf(part)))
        continue;
      if (error == ERROR_ACCESS_DENIED && IsDirectory(AttributesOf(part)))
        continue;  // a drive's root or a folder not ours to make, but there
      errno = ErrnoOf(error);
      *reason = "cannot make " + part + ": " + Reason(errno);
      return false;
    }
  }
  return true;
}

namespace {

// In every private temporary directory, held locked by its run.
constexpr const char* kDirectoryLock = ".lock";

// The system's folder for temporary files (TMP, TEMP, the user's own),
// ending in a separator; empty when it cannot be had.
std::string TemporaryBase() {
  wchar_t base[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH + 1) return "";
  return PcUtf8(std::wstring_view(base, n));
}

// Opens and locks `lock` for as long as the handle stays open; its deletion
// is not shared, so nobody removes it meanwhile.
HANDLE LockDirectoryFile(const std::string& lock, DWORD disposition) {
  HANDLE h = CreateFileW(
      PcWide(lock).c_str(), GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  MAXDWORD, MAXDWORD, &whole)) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

bool PcMakeTemporaryDirectory(const std::string& prefix, std::string* path,
                              PcOpenFile* held, std::string* reason) {
  const std::string base = TemporaryBase();
  if (base.empty()) {
    *reason = Reason(ErrnoOf(GetLastError()));
    return false;
  }
  const unsigned long long stamp = GetTickCount64();
  DWORD error = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        base + prefix + std::to_string(GetCurrentProcessId()) + "-" +
        std::to_string(stamp) + "-" + std::to_string(attempt);
    if (CreateDirectoryW(PcWide(name).c_str(), nullptr)) {
      *path = name;
      held->Close();
      HANDLE lock = LockDirectoryFile(name + "\\" + kDirectoryLock, CREATE_NEW);
      if (lock != INVALID_HANDLE_VALUE) held->handle_ = IntOf(lock);
      return true;
    }
    error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  *reason = Reason(ErrnoOf(error));
  return false;
}

void PcClearStaleTemporaryDirectories(const std::string& prefix) {
  const std::string base = TemporaryBase();
  if (base.empty()) return;
  for (const std::string& name : PcListDirectory(base)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string dir = base + name;
    const DWORD attributes = AttributesOf(dir);
    if (!IsDirectory(attributes) || IsLink(attributes)) continue;
    // Its lock taken: its run is gone. Without a lock file it may be a
    // run's directory being made, and is left.
    HANDLE lock = LockDirectoryFile(dir + "\\" + kDirectoryLock, OPEN_EXISTING);
    if (lock == INVALID_HANDLE_VALUE) continue;
    CloseHandle(lock);
    for (const std::string& file : PcListDirectory(dir)) {
      const std::string inside = dir + "\\" + file;
      if (!IsDirectory(AttributesOf(inside)) && !IsLink(AttributesOf(inside)))
        PcRemoveFile(inside);
    }
    PcRemoveDirectory(dir);
  }
}

std::string PcRealPath(const std::string& path) { return FinalPath(path); }

std::string PcProgramPath() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, program.data(),
                                         static_cast<DWORD>(program.size()));
    if (got == 0) return "";
    if (got < program.size()) {
      program.resize(got);
      return PcUtf8(program);
    }
    program.resize(program.size() * 2);
  }
}

std::vector<std::string> PcListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  std::string pattern = directory.empty() ? std::string(".") : directory;
  if (!IsSeparator(pattern.back())) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(PcWide(pattern).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(PcUtf8(name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

bool PcCreateNewFile(const std::string& path, std::string_view bytes,
                     bool readOnly, std::string* reason) {
  HANDLE h = CreateFileW(PcWide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *reason = Reason(ErrnoOf(GetLastError()));
    return false;
  }
  const int error = WriteAllTo(h, bytes);
  if (error != 0) *reason = Reason(error);
  bool ok = error == 0;
  if (!CloseHandle(h) && ok) {
    ok = false;
    *reason = Reason(ErrnoOf(GetLastError()));
  }
  if (ok && readOnly &&
      !SetFileAttributesW(PcWide(path).c_str(), FILE_ATTRIBUTE_READONLY)) {
    ok = false;
    *reason = Reason(ErrnoOf(GetLastError()));
  }
  return ok;
}

void PcCopyToNewFile(const std::string& from, const std::string& to) {
  const DWORD attributes = AttributesOf(from);
  if (!Exists(attributes) || IsLink(attributes) || IsDirectory(attributes))
    return;
  CopyFileW(PcWide(from).c_str(), PcWide(to).c_str(), TRUE);
}

bool PcRemoveFile(const std::string& path) {
  const std::wstring wide = PcWide(path);
  if (DeleteFileW(wide.c_str())) return true;
  // A name is removed whatever the file's own read-only mark says, as it is
  // where the folder may be written.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (!Exists(attributes) || !(attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (DeleteFileW(wide.c_str())) return true;
  SetFileAttributesW(wide.c_str(), attributes);
  return false;
}

bool PcRemoveDirectory(const std::string& path) {
  return RemoveDirectoryW(PcWide(path).c_str());
}

void PcSetDirectoryWritable(const std::string& /*directory*/,
                            bool /*writable*/) {
  // A folder's read-only mark does not keep files from being made in it on
  // Windows, and its access rules are the user's own: the folder is left as
  // it is.
}
