// The XDG user-dirs file's one form of a value (places.h), on every system:
// it is plain text, and only the reading of it is shared.
#include "platform/os/places.h"

std::string PcUserDirFromFile(std::string_view bytes, std::string_view name,
                              const std::string& home) {
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::string found;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) continue;
    line.remove_prefix(key.size());
    // A quoted value, as xdg-user-dirs-update writes it; the last setting
    // of the name wins, as when the shell reads the file.
    if (line.size() < 2 || line.front() != '"') continue;
    std::string value;
    bool closed = false;
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    if (value.rfind("$HOME", 0) == 0 &&
        (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      found = home + value.substr(5);
    } else if (!value.empty() && value.front() == '/') {
      found = value;
    }
  }
  return found;
}
