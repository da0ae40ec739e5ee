// Writing an output file whole or not at all, never through a link.

#include "platform/output_file.h"

#include <cstdio>
#include <cstring>

#include "platform/os/files.h"

bool RefuseOutputFile(const std::string& path, int error) {
  std::fprintf(stderr, "traxel: cannot write %s: %s\n", path.c_str(),
               std::strerror(error));
  return false;
}

// An output never writes through whatever is under its name. The bytes go
// to a fresh temporary file beside it, which is then renamed over the name:
// a symbolic link there is replaced, never followed, and so is a hard link
// to a file elsewhere (an open-and-truncate would rewrite that file too); a
// reader never sees half a file. Only a file or a missing name is replaced:
// the null device takes the bytes and drops them, and a directory, another
// device, a FIFO or a socket under the name is refused. A failure is told
// on stderr, since the script goes on.
bool WriteOutputFile(const std::string& path, const std::string& bytes) {
  // Hidden and with a suffix no script output name can have (those never
  // begin with a dot), so it never takes the place of another output.
  PcReplacePolicy policy;
  policy.hiddenTemporary = true;
  policy.shareable = true;
  policy.sync = false;
  policy.nullDiscards = true;
  PcReplaceResult result;
  if (PcReplaceFile(path, bytes, policy, &result)) return true;
  std::fprintf(stderr, "traxel: cannot write %s: %s\n", path.c_str(),
               result.reason.c_str());
  return false;
}
