// What the file module's Windows files (files_*_windows.cpp) share. Names
// are UTF-8 inside the program and UTF-16 at every call, so any letter in a
// user's or a folder's name works. Both '/' and '\' separate a path's parts.
//
// A replace writes a temporary file beside the target and moves it over the
// target with write-through once it is flushed whole (files_replace_windows).
// The temporary file is held open without sharing its deletion while it is
// written, which is what tells a live writer's file from one left by a writer
// that died: only the latter can be deleted. The table's lock is a byte lock
// (LockFileEx) on the companion file (files_lock_windows, with the run's
// temporary directories). Reading is in files_read_windows, the questions
// asked about names and directories in files_names_windows.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/wide_windows.h"

// Windows' error as the errno value the callers tell apart (a full disk, no
// access, a directory under the name).
inline int ErrnoOf(DWORD error) {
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
inline std::string Reason(int error) { return std::strerror(error); }

inline std::size_t LastSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

inline HANDLE HandleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
inline std::intptr_t IntOf(HANDLE h) {
  return reinterpret_cast<std::intptr_t>(h);
}

inline DWORD AttributesOf(const std::string& path) {
  return GetFileAttributesW(PcWide(path).c_str());
}

inline bool Exists(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES;
}
inline bool IsDirectory(DWORD attributes) {
  return Exists(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
inline bool IsLink(DWORD attributes) {
  return Exists(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The last part of a path, lower case as far as ASCII goes.
inline std::string BaseNameLower(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  std::string base(sep == std::string_view::npos ? path : path.substr(sep + 1));
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return base;
}

// The null device under any of its names.
inline bool IsNullName(const std::string& path) {
  return BaseNameLower(path) == "nul" || path == "/dev/null";
}

// Writes all of `bytes` to `h`: 0, or the errno value of what stopped it.
// A write that makes no progress is told as the disk having no room.
inline int WriteAllTo(HANDLE h, std::string_view bytes) {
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

// Opens `path` to ask what it is, without reading it, following a link.
inline HANDLE OpenToInspect(const std::string& path) {
  return CreateFileW(PcWide(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The file a link names, as a full path; empty when it cannot be told.
inline std::string FinalPath(const std::string& path) {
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
