// The file module (files.h) on Windows: what a name holds, and the questions
// asked about names and directories.
#include <windows.h>

#include "platform/os/files.h"
#include "platform/os/files_windows.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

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
