// The headless script parser: one command per line, checked whole before the
// run starts, so a typo never leaves a half-run test behind.
//
// Index: Key names | Helpers | Parser

#include "platform/headless/script.h"

#include <cctype>
#include <charconv>

#include "platform/blanks.h"
#include "platform/headless/headless.h"
#include "platform/keycodes.h"

// ---- Key names ----
namespace {

struct NamedKey {
  const char* name;
  PcKeystroke key;
};

// Extended keys read as 0 then the scan code; the rest as their ASCII code.
// Keypad digits are given as typed with Num Lock on.
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"Up", {0, kScanUp}},       {"Down", {0, kScanDown}},
    {"Left", {0, kScanLeft}},   {"Right", {0, kScanRight}},
    {"Home", {0, kScanHome}},   {"End", {0, kScanEnd}},
    {"PgUp", {0, kScanPgUp}},   {"PgDn", {0, kScanPgDn}},
    {"Ins", {0, kScanIns}},     {"Del", {0, kScanDel}},
    {"Enter", {kKeyEnter, kScanEnter}},   {"Esc", {kKeyEsc, kScanEsc}},
    {"Space", {kKeySpace, kScanSpace}},
    {"Backspace", {kKeyBackspace, kScanBackspace}},
    {"Tab", {kKeyTab, kScanTab}},
    {"F1", {0, kScanF1}},       {"F2", {0, kScanF2}},
    {"F3", {0, kScanF3}},       {"F4", {0, kScanF4}},
    {"F5", {0, kScanF5}},       {"F6", {0, kScanF6}},
    {"F7", {0, kScanF7}},       {"F8", {0, kScanF8}},
    {"F9", {0, kScanF9}},       {"F10", {0, kScanF10}},
    {"Alt-Minus", {0, kAltMinus}}, {"Alt-Equals", {0, kAltEquals}},
    // The machine's own key, not the game's: it freezes the machine.
    {"Pause", kPauseKeystroke},
};

// The extended codes of Alt with the letters A to Z, and with the digits 0
// to 9.
constexpr uint8_t kAltLetter[26] = {
    kAltA, kAltB, kAltC, kAltD, kAltE, kAltF, kAltG, kAltH, kAltI,
    kAltJ, kAltK, kAltL, kAltM, kAltN, kAltO, kAltP, kAltQ, kAltR,
    kAltS, kAltT, kAltU, kAltV, kAltW, kAltX, kAltY, kAltZ};
constexpr uint8_t kAltDigit[10] = {kAlt0, kAlt1, kAlt2, kAlt3, kAlt4,
                                   kAlt5, kAlt6, kAlt7, kAlt8, kAlt9};
// clang-format on

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

const char kKeyNameList[] =
    "Up Down Left Right Home End PgUp PgDn Ins Del Enter Esc Space Backspace "
    "Tab F1..F10 KP0..KP9 Alt-A..Alt-Z Alt-0..Alt-9 Alt-Minus Alt-Equals "
    "Pause";

bool ParseKeyName(std::string_view name, PcKeystroke* key) {
  for (const NamedKey& k : kNamedKeys) {
    if (SameIgnoringCase(name, k.name)) {
      *key = k.key;
      return true;
    }
  }
  if (name.size() == 3 && SameIgnoringCase(name.substr(0, 2), "KP") &&
      std::isdigit(static_cast<unsigned char>(name[2]))) {
    *key = {static_cast<uint8_t>(name[2]), 0};
    return true;
  }
  if (name.size() == 5 && SameIgnoringCase(name.substr(0, 4), "Alt-")) {
    unsigned char c = static_cast<unsigned char>(name[4]);
    if (std::isalpha(c)) {
      *key = {0, kAltLetter[std::toupper(c) - 'A']};
      return true;
    }
    if (std::isdigit(c)) {
      *key = {0, kAltDigit[c - '0']};
      return true;
    }
  }
  return false;
}

// ---- Helpers ----
namespace {

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Output files are plain names in the run's directory: no paths, so a script
// can never write outside the directory it runs in.
bool PlainFileName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         SameIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

// A whole number of exactly `digits` digits (1..2 when digits is 0).
bool ParseField(std::string_view s, int digits, int max, int* out) {
  if (s.empty() || (digits && static_cast<int>(s.size()) != digits) ||
      (!digits && s.size() > 2))
    return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  if (v > max) return false;
  *out = v;
  return true;
}

bool ParseClock(std::string_view s, Script* script) {
  // HH:MM:SS.cc
  size_t c1 = s.find(':'), c2 = s.find(':', c1 + 1), dot = s.find('.');
  if (c1 == s.npos || c2 == s.npos || dot == s.npos || dot < c2) return false;
  return ParseField(s.substr(0, c1), 0, 23, &script->hours) &&
         ParseField(s.substr(c1 + 1, c2 - c1 - 1), 2, 59, &script->minutes) &&
         ParseField(s.substr(c2 + 1, dot - c2 - 1), 2, 59, &script->seconds) &&
         ParseField(s.substr(dot + 1), 2, 99, &script->hundredths);
}

constexpr int64_t kMaxWaitMs = 100'000'000;  // a little over a day

}  // namespace

std::string EscapeForMessage(std::string_view text) {
  // Printable ASCII as it is; every other byte (a control byte that would
  // move the cursor or recolour the terminal, a lone UTF-8 byte) as \xNN,
  // and so a backslash doubled.
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (u >= 32 && u <= 126) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

namespace {

bool Fail(int line, const std::string& why, std::string* error) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

}  // namespace

// ---- Parser ----
// A line whose first non-blank character is '#' is a comment, and so is the
// rest of a line from a blank followed by '#' - except for `type`, whose text
// is taken as is, '#' included.
bool ParseScript(std::string_view text, Script* script, std::string* error) {
  *script = Script{};
  int lineNo = 0;
  bool seenCommand = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == text.npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    std::string_view body = TrimBlanks(raw);
    if (body.empty() || body.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    size_t blank = body.find_first_of(" \t");
    std::string_view name = body.substr(0, blank);
    // `type`: everything after the first blank, as is - blanks too, so
    // "type" and three blanks types two (the name starts the trimmed line,
    // so its first place in the raw line is that start).
    std::string_view typed;
    const size_t afterName = raw.find(name) + name.size();
    if (afterName < raw.size()) typed = raw.substr(afterName + 1);
    std::string_view rest = blank == body.npos ? "" : body.substr(blank + 1);
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '#' &&
          (i == 0 || rest[i - 1] == ' ' || rest[i - 1] == '\t')) {
        rest = rest.substr(0, i);
        break;
      }
    }
    std::vector<std::string_view> args = Words(rest);

    ScriptCommand cmd{lineNo, ScriptOp::Key, {}, 0, {}};
    if (name == "clock") {
      if (seenCommand)
        return Fail(lineNo, "clock must come before every other command",
                    error);
      if (script->hasClock) return Fail(lineNo, "clock given twice", error);
      if (args.size() != 1 || !ParseClock(args[0], script))
        return Fail(lineNo, "clock needs a time of day HH:MM:SS.cc", error);
      script->hasClock = true;
      if (end == text.size()) break;
      continue;
    }
    seenCommand = true;
    if (name == "key") {
      if (args.empty())
        return Fail(lineNo, "key needs at least one key name", error);
      for (std::string_view a : args) {
        PcKeystroke k;
        if (!ParseKeyName(a, &k))
          return Fail(lineNo,
                      "unknown key name \"" + EscapeForMessage(a) +
                          "\"; the names, in any case: " + kKeyNameList,
                      error);
        cmd.keys.push_back(k);
      }
      cmd.op = ScriptOp::Key;
    } else if (name == "type") {
      if (typed.empty()) return Fail(lineNo, "type needs a text", error);
      for (char c : typed) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126)
          return Fail(lineNo, "type takes printable ASCII characters only",
                      error);
        cmd.keys.push_back({u, 0});
      }
      cmd.op = ScriptOp::Type;
    } else if (name == "wait") {
      int64_t ms = -1;
      if (args.size() == 1) {
        auto [p, ec] = std::from_chars(args[0].data(),
                                       args[0].data() + args[0].size(), ms);
        if (ec != std::errc() || p != args[0].data() + args[0].size()) ms = -1;
      }
      if (args.size() != 1 || ms < 0)
        return Fail(lineNo, "wait needs a whole number of milliseconds", error);
      if (ms > kMaxWaitMs)
        return Fail(lineNo, "wait longer than 100000000 ms", error);
      cmd.op = ScriptOp::Wait;
      cmd.ms = ms;
    } else if (name == "screen" || name == "pixels" || name == "state" ||
               name == "sound") {
      if (args.size() != 1)
        return Fail(lineNo, std::string(name) + " needs one file name", error);
      if (!PlainFileName(args[0]))
        return Fail(lineNo,
                    "\"" + EscapeForMessage(args[0]) +
                        "\" is not a plain file name (letters, digits, . _ -)",
                    error);
      if (name == "screen" && !EndsWith(args[0], ".png"))
        return Fail(lineNo, "screen writes a .png file", error);
      if (name == "pixels" && !EndsWith(args[0], ".pgm"))
        return Fail(lineNo, "pixels writes a .pgm file", error);
      cmd.op = name == "screen"   ? ScriptOp::Screen
               : name == "pixels" ? ScriptOp::Pixels
               : name == "state"  ? ScriptOp::State
                                  : ScriptOp::Sound;
      cmd.file = std::string(args[0]);
    } else if (name == "close") {
      if (!args.empty()) return Fail(lineNo, "close takes nothing", error);
      cmd.op = ScriptOp::Close;
    } else {
      return Fail(lineNo, "unknown command \"" + EscapeForMessage(name) + "\"",
                  error);
    }
    script->commands.push_back(std::move(cmd));
    if (end == text.size()) break;
  }
  return true;
}
