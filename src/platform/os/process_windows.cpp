// The program's start (process.h) on Windows.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
#include <shellapi.h>
// clang-format on

#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/os/wide_windows.h"

namespace {

// `path` made full, for comparing two names of one folder.
std::wstring FullPath(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
    full.pop_back();
  return full;
}

}  // namespace

std::vector<std::string> PcArguments(int argc, char** argv) {
  // The arguments as typed, whatever the system's code page: main's are in
  // that code page, which cannot hold every letter.
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(PcUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

bool PcCurrentDirectoryHoldsTable() {
  const std::wstring program = PcWide(PcProgramPath());
  const std::size_t sep = program.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return false;
  const std::wstring folder = FullPath(program.substr(0, sep));
  const std::string here = PcCurrentDirectory();
  if (here.empty()) return false;
  const std::wstring current = FullPath(PcWide(here));
  return CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()),
                              current.c_str(), static_cast<int>(current.size()),
                              TRUE) == CSTR_EQUAL &&
         PcMayWriteIn(here);
}
