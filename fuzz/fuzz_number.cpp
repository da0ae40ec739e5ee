// Fuzz target: the sign-in number parser, checked against a plain reading of
// the same syntax (blanks, then a signed decimal or '$' and hex digits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frontend/frontend.h"

namespace {

// The syntax read the slow, obvious way: the whole value in 64 bits, then
// its low 8 bits. Wrapping modulo 2^64 keeps those bits right for any length.
bool ReferenceParse(std::string_view s, int* lowByte) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s.remove_prefix(i);
  if (s.empty()) return false;
  uint64_t value = 0;
  if (s[0] == '$') {
    if (s.size() == 1) return false;
    for (char c : s.substr(1)) {
      int h;
      if (c >= '0' && c <= '9')
        h = c - '0';
      else if (c >= 'a' && c <= 'f')
        h = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        h = c - 'A' + 10;
      else
        return false;
      value = value * 16 + static_cast<uint64_t>(h);
    }
    *lowByte = static_cast<int>(value & 0xFF);
    return true;
  }
  bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (negative) value = 0 - value;
  *lowByte = static_cast<int>(value & 0xFF);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int got = -1;
  bool ok = ParseFieldNumber(text, &got);
  if (ok && (got < 0 || got > 255)) std::abort();

  int want = -1;
  bool wantOk = ReferenceParse(text, &want);
  if (ok != wantOk || (ok && got != want)) std::abort();
  return 0;
}
