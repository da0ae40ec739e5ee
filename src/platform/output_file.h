// Writing an output file: the bytes go to a fresh temporary file beside the
// name, which is then renamed over it, so a link under the name is replaced
// and never followed, and a reader never sees half a file. Only a file or a
// missing name is replaced (the null device drops the bytes).
#pragma once

#include <string>

// Writes `bytes` as the file `path`; a failure is told on stderr.
bool WriteOutputFile(const std::string& path, const std::string& bytes);
// Tells on stderr that `path` cannot be written (`error` an errno value) and
// returns false.
bool RefuseOutputFile(const std::string& path, int error);
