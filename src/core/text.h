// Fixed-width building blocks of the game-state record: bounded texts that
// cut on store, and arrays numbered from 1 as the game counts them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// A text of at most N characters; a longer value is cut to its first N
// characters when stored. Bytes are kept as typed (any value 0..255).
template <std::size_t N>
class BoundedText {
 public:
  BoundedText() = default;
  BoundedText(std::string_view s) { *this = s; }  // NOLINT: implicit on purpose
  BoundedText& operator=(std::string_view s) {
    len_ = std::min(s.size(), N);
    std::memcpy(chars_.data(), s.data(), len_);
    return *this;
  }
  std::string_view view() const { return {chars_.data(), len_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  static constexpr std::size_t capacity() { return N; }
  friend bool operator==(const BoundedText& a, std::string_view b) {
    return a.view() == b;
  }

 private:
  std::array<char, N> chars_{};
  std::size_t len_ = 0;
};

// An array whose entries are numbered 1..N, as the game numbers them; entry 0
// exists but is never used.
template <class T, std::size_t N>
using OneBased = std::array<T, N + 1>;
