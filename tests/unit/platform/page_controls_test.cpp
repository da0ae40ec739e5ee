// The page's controls line against the keys the page takes: every key the
// game compares (by its name in keycodes.h, or a character it switches on)
// and every key of the port's own (Pause, full screen, the screenshot) is
// listed, and every key listed does one of those things. The line marks its
// keys with the DOM codes the page reads (<kbd data-code="Alt+KeyS">).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/web/dom_keys.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(TRAXEL_TEST_DATA) / "..";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a key does: a keystroke the game reads (extended or not, and its
// code), or one of the port's own keys.
using Effect = std::string;
Effect Stroke(bool extended, int code) {
  return (extended ? "extended " : "plain ") + std::to_string(code);
}

// The game's keys: each name of keycodes.h that code above the platform
// uses, and each character a `case` compares.
std::map<Effect, std::string> GameKeys() {
  // The names, with their codes; the scan codes and Alt combinations come
  // after a 0, the rest alone.
  std::map<std::string, Effect> names;
  const std::string codes =
      ReadAll(kSource / "src" / "platform" / "keycodes.h");
  const std::regex declared(
      R"(constexpr uint8_t (k(Key|Scan|Alt|Ctrl|Shift)\w+) = (\d+);)");
  for (std::sregex_iterator m(codes.begin(), codes.end(), declared), end;
       m != end; ++m)
    names[(*m)[1]] = Stroke((*m)[2] != "Key", std::stoi((*m)[3]));
  EXPECT_GT(names.size(), 100u) << "keycodes.h was not read";

  // Not keys of the line: the prefix of an extended key; Backspace, which
  // edits the sign-in's text with the letters; the testers' keys of one
  // player name, kept out of sight as the README keeps them.
  const std::set<std::string> unlisted = {"kKeyExtended", "kKeyBackspace",
                                          "kAltEquals", "kAltMinus", "kAlt0"};
  std::map<Effect, std::string> used;
  const std::regex word(R"(\bk(Key|Scan|Alt|Ctrl|Shift)\w+\b)");
  const std::regex character(R"(case '(.)':)");
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    const std::string path = entry.path().generic_string();
    if (!entry.is_regular_file() ||
        path.find("/src/platform/") != std::string::npos ||
        (entry.path().extension() != ".cpp" &&
         entry.path().extension() != ".h"))
      continue;
    const std::string text = ReadAll(entry.path());
    for (std::sregex_iterator m(text.begin(), text.end(), word), end; m != end;
         ++m) {
      const std::string name = m->str();
      if (names.count(name) && !unlisted.count(name))
        used[names[name]] =
            name + " (" + entry.path().filename().string() + ")";
    }
    for (std::sregex_iterator m(text.begin(), text.end(), character), end;
         m != end; ++m)
      used[Stroke(false, static_cast<unsigned char>((*m)[1].str()[0]))] =
          "'" + (*m)[1].str() + "' (" + entry.path().filename().string() + ")";
  }
  EXPECT_GT(used.size(), 10u) << "the game's keys were not found";
  // The port's own.
  used["pause"] = "Pause";
  used["full screen"] = "Alt-Enter";
  used["screenshot"] = "Print Screen";
  return used;
}

// The text KeyboardEvent.key gives for `code` (Num Lock on).
std::string KeyText(const std::string& code) {
  if (code.rfind("Key", 0) == 0) return std::string(1, char(code[3] + 32));
  if (code.rfind("Digit", 0) == 0 || code.rfind("Numpad", 0) == 0)
    return code.substr(code.size() - 1);
  if (code == "Space") return " ";
  return code;
}

// What the page does with a key of the line ("Alt+KeyS"), as its keydown
// handler asks the key table.
Effect PageEffect(const std::string& key) {
  KeyModifiers mods;
  std::string code = key;
  for (std::size_t plus; (plus = code.find('+')) != std::string::npos;) {
    const std::string mod = code.substr(0, plus);
    mods.alt = mods.alt || mod == "Alt";
    mods.shift = mods.shift || mod == "Shift";
    mods.ctrl = mods.ctrl || mod == "Ctrl";
    code = code.substr(plus + 1);
  }
  mods.numLock = true;
  if (IsDomPauseKey(code)) return "pause";
  const DomKeyOutcome out = MapDomKeyDown(code, KeyText(code), mods);
  if (out.browserDefault) return "the browser's";
  PcKeystroke stroke = out.outcome.key;
  switch (out.outcome.action) {
    case KeyAction::kFullscreen:
      return "full screen";
    case KeyAction::kScreenshot:
      return "screenshot";
    case KeyAction::kText:
      if (!MapDomText(KeyText(code), &stroke)) return "nothing";
      [[fallthrough]];
    case KeyAction::kKeystroke:
      return stroke.ascii ? Stroke(false, stroke.ascii)
                          : Stroke(true, stroke.scan);
    case KeyAction::kNone:
      break;
  }
  return "nothing";
}

TEST(PageControls, TheLineListsEveryKeyThePageTakes) {
  const std::string page =
      ReadAll(kSource / "src" / "platform" / "web" / "index.html");
  const std::regex line(R"(<span class="controls">([\s\S]*?)</span>)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(page, found, line)) << "no controls line";
  const std::string controls = found[1];
  std::map<Effect, std::string> listed;
  const std::regex kbd(R"re(<kbd data-code="([^"]*)">)re");
  for (std::sregex_iterator m(controls.begin(), controls.end(), kbd), end;
       m != end; ++m) {
    std::istringstream keys((*m)[1]);
    for (std::string key; keys >> key;) listed[PageEffect(key)] = key;
  }
  const std::map<Effect, std::string> taken = GameKeys();
  for (const auto& [effect, name] : taken)
    EXPECT_TRUE(listed.count(effect))
        << "the page takes " << name << " (" << effect
        << "), which the controls line does not list";
  for (const auto& [effect, key] : listed)
    EXPECT_TRUE(taken.count(effect))
        << "the controls line lists " << key << ", which does " << effect
        << ": none of the game's keys";
}

}  // namespace
