// Every table of cases names its rows one way: each row carries a
// `const char* intent`, its one-line intent. A loop over rows traces it
// (SCOPED_TRACE(c.intent)); a parameterised table names its rows by it
// (NameByIntent below), so a failing row reads as the case it is.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

// "reverse right to left" -> "ReverseRightToLeft"; everything but letters and
// digits separates words.
inline std::string IntentName(std::string_view intent) {
  std::string name;
  bool wordStart = true;
  for (const char ch : intent) {
    const auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(c)) : ch;
    wordStart = false;
  }
  return name;
}

// For INSTANTIATE_TEST_SUITE_P: rows with a `const char* intent`.
struct NameByIntent {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return IntentName(info.param.intent);
  }
};
