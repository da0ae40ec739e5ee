// Text with its leading and trailing blanks (spaces and tabs) cut off, for
// the line-based files the platform reads: headless scripts and settings.
#pragma once

#include <string_view>

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}
