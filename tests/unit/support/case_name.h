// Names for the rows of a parameterised table in the test output, made from
// each row's one-line intent, so a failing row reads as the case it is.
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
