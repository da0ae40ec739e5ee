// The file module (files.h) on Windows: replacing a file whole, and the file
// kept open after it.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/files_windows.h"

namespace {

// The same file: the volume and the file's number on it.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return GetFileInformationByHandle(a, &x) &&
         GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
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
