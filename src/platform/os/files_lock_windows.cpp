// The file module (files.h) on Windows: the table's lock, and the locked
// temporary directories of a run.
#include <windows.h>

#include <chrono>

#include "platform/os/files.h"
#include "platform/os/files_windows.h"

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

// ---- Temporary directories ----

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
