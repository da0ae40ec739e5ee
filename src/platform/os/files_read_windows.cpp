// The file module (files.h) on Windows: reading a file.
#include <windows.h>

#include <algorithm>

#include "platform/os/files.h"
#include "platform/os/files_windows.h"

// ---- Reading ----

bool PcReadSmallFile(const std::string& path, std::size_t limit,
                     std::string* bytes, PcReadFailure* failure) {
  // An error of 0 leaves the text empty, so the kind alone tells the caller what happened.
  auto fail = [&](PcReadFailure::Kind kind, DWORD error) {
    if (failure) *failure = {kind, error ? Reason(ErrnoOf(error)) : ""};
    return false;
  };
  const DWORD attributes = AttributesOf(path);
  // Asked before opening, since CreateFileW without FILE_FLAG_BACKUP_SEMANTICS refuses a directory
  // and that would come out as Failed. A missing name passes this test and is told by the open.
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
  // Failures above leave the caller's bytes untouched; a read failing below leaves the part read
  // so far.
  bytes->clear();
  char chunk[4096];
  // A longer file is cut at the limit and still counts as success: with a limit of 5000, the reads
  // ask for at most 4096 and then 904 bytes.
  while (bytes->size() < limit) {
    const std::size_t want = std::min(sizeof chunk, limit - bytes->size());
    DWORD got = 0;
    if (!ReadFile(h, chunk, static_cast<DWORD>(want), &got, nullptr)) {
      // Saved before CloseHandle, which may overwrite the last error.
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

// Unlike PcReadSmallFile, this has no limit, takes pipes and devices too, and appends to what
// `bytes` already holds; `reason` is written only on failure.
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
    // A successful read of nothing is the end, so an empty file succeeds with nothing added.
    if (got == 0) {
      CloseHandle(h);
      return true;
    }
    bytes->append(chunk, got);
  }
}
