// The script parser: what each command accepts, and every way a script is
// refused before anything runs.
#include "platform/headless/script.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/keycodes.h"

namespace {

// The names an unknown name's message lists are exactly names the parser
// takes: each of them, its ranges spelt out, in any case.
TEST(ScriptParser, TheListedKeyNamesAreTheKnownOnes) {
  // Expands the list into single names first, so that every name the message promises can then be
  // tried on the parser.
  std::vector<std::string> names;
  std::istringstream words(kKeyNameList);
  for (std::string w; words >> w;) {
    // A word without dots is one name and is taken whole. Otherwise the text before the dots is
    // the first name of a run and the text after them the last, so "KP0..KP9" gives "KP0" and
    // "KP9".
    const auto dots = w.find("..");
    if (dots == std::string::npos) {
      names.push_back(w);
      continue;
    }
    // "F1..F10", "KP0..KP9", "Alt-A..Alt-Z": a prefix and a run of its last
    // character or number.
    const std::string from = w.substr(0, dots), to = w.substr(dots + 2);
    // Length of the shared prefix. It must stop at a digit even where both ends agree: "F1" and
    // "F10" share "F1", and taking all of it would leave an empty string for std::stoi, which
    // throws. Stopping gives 1 for "F1..F10", 2 for "KP0..KP9" and 5 for "Alt-A..Alt-Z".
    std::size_t common = 0;
    while (common < from.size() && from[common] == to[common] &&
           !std::isdigit(static_cast<unsigned char>(from[common])))
      ++common;
    // A letter run differs only in its last character. The digit test is needed as well, since
    // "KP0" also has one character left after its prefix but belongs to the numeric branch.
    if (common == from.size() - 1 && !std::isdigit(from.back())) {
      for (char c = from.back(); c <= to.back(); ++c)
        names.push_back(from.substr(0, common) + c);
    } else {
      // Counts as numbers, not characters, so that a run can gain a digit: F1 to F10 ends in "10".
      for (int n = std::stoi(from.substr(common));
           n <= std::stoi(to.substr(common)); ++n)
        names.push_back(from.substr(0, common) + std::to_string(n));
    }
  }
  // The sum is 74. The loop below would pass on an empty or shortened list, so this count is what
  // proves that the ranges were expanded in full; it changes with the list.
  EXPECT_EQ(names.size(), 15u + 10 + 10 + 26 + 10 + 3);
  PcKeystroke key;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ParseKeyName(name, &key));
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_TRUE(ParseKeyName(lower, &key)) << "lower case";
  }
  // F11 and KP10 lie one past the end of their runs, and a listed prefix does not make a new
  // combination such as Alt-F1 valid.
  for (const char* unknown : {"F11", "F12", "Alt-F1", "KP10", "Escape"}) {
    SCOPED_TRACE(unknown);
    EXPECT_FALSE(ParseKeyName(unknown, &key));
  }
}

TEST(ScriptParser, ReadsEveryCommand) {
  Script s;
  std::string error;
  ASSERT_TRUE(
      ParseScript("# a test\r\n"
                  "clock 23:59:58.50\r\n"
                  "key Up Alt-S kp8   # steer\n"
                  "type  Two  words # kept\n"
                  "wait 250\n"
                  "screen shot.png\n"
                  "pixels colours.PGM\n"
                  "state state.txt\n"
                  "sound speaker.log\n"
                  "close",  // no final newline
                  &s, &error))
      << error;
  EXPECT_TRUE(s.hasClock);
  EXPECT_EQ(s.hours, 23);
  EXPECT_EQ(s.seconds, 58);
  EXPECT_EQ(s.hundredths, 50);
  // Ten lines give eight commands: the comment yields none, and the clock goes into the script's
  // own fields. This is an ASSERT because the checks below index up to 7.
  ASSERT_EQ(s.commands.size(), 8u);

  const ScriptCommand& key = s.commands[0];
  // Lines count from 1 and include the comment and the clock before this one.
  EXPECT_EQ(key.line, 3);
  EXPECT_EQ(key.op, ScriptOp::Key);
  // Three keys, so the trailing "# steer" was dropped here, unlike in a typed text.
  ASSERT_EQ(key.keys.size(), 3u);
  // A key without a character has ascii 0 and is told apart by its scan code.
  EXPECT_EQ(key.keys[0].ascii, 0);
  EXPECT_EQ(key.keys[0].scan, kScanUp);
  EXPECT_EQ(key.keys[1].scan, kAltS);
  EXPECT_EQ(key.keys[2].ascii, '8');

  // Everything after the first blank, as is: blanks and '#' included.
  std::string typed;
  for (PcKeystroke k : s.commands[1].keys) typed += static_cast<char>(k.ascii);
  // Two blanks follow the command: the first separates, the second opens the text.
  EXPECT_EQ(typed, " Two  words # kept");

  EXPECT_EQ(s.commands[2].op, ScriptOp::Wait);
  EXPECT_EQ(s.commands[2].ms, 250);
  EXPECT_EQ(s.commands[3].op, ScriptOp::Screen);
  EXPECT_EQ(s.commands[3].file, "shot.png");
  // The file was given as "colours.PGM", so the extension is matched in any case.
  EXPECT_EQ(s.commands[4].op, ScriptOp::Pixels);
  EXPECT_EQ(s.commands[5].op, ScriptOp::State);
  EXPECT_EQ(s.commands[6].op, ScriptOp::Sound);
  EXPECT_EQ(s.commands[6].file, "speaker.log");
  EXPECT_EQ(s.commands[6].line, 9);
  EXPECT_EQ(s.commands[7].op, ScriptOp::Close);
}

TEST(ScriptParser, RefusesMalformedScriptsWithTheLineAndWhy) {
  struct Case {
    const char* script;
    // A std::string, because some rows join their text with kKeyNameList at run time and the row
    // must own the result.
    std::string error;
  } cases[] = {
      {"jump 3", "line 1: unknown command \"jump\""},
      {"wait 10\nKey Up", "line 2: unknown command \"Key\""},
      {"key", "line 1: key needs at least one key name"},
      {"key Up Sideways",
       std::string("line 1: unknown key name \"Sideways\"; the names, in any "
                   "case: ") +
           kKeyNameList},
      {"type", "line 1: type needs a text"},
      {"type ", "line 1: type needs a text"},  // nothing after the blank
      // Bytes from the script are echoed escaped, never raw to a terminal.
      {"\x1b[2J\x1b]0;owned\x07 1",
       "line 1: unknown command "
       "\"\\x1B[2J\\x1B]0;owned\\x07\""},
      {"key Up\rDown",
       std::string("line 1: unknown key name \"Up\\x0DDown\"; the names, in "
                   "any case: ") +
           kKeyNameList},
      {"state a\x7f\xc3\xa9\\b",
       "line 1: \"a\\x7F\\xC3\\xA9\\\\b\" is not a plain file name "
       "(letters, digits, . _ -)"},
      {"type caf\xc3\xa9",
       "line 1: type takes printable ASCII characters only"},
      {"wait", "line 1: wait needs a whole number of milliseconds"},
      {"wait -5", "line 1: wait needs a whole number of milliseconds"},
      {"wait 1.5", "line 1: wait needs a whole number of milliseconds"},
      {"wait 10 20", "line 1: wait needs a whole number of milliseconds"},
      {"wait 100000001", "line 1: wait longer than 100000000 ms"},
      {"\n\nscreen", "line 3: screen needs one file name"},
      {"screen a.png b.png", "line 1: screen needs one file name"},
      {"close now", "line 1: close takes nothing"},
      {"screen shot.pgm", "line 1: screen writes a .png file"},
      {"pixels shot.png", "line 1: pixels writes a .pgm file"},
      {"state ../state.txt",
       "line 1: \"../state.txt\" is not a plain file name (letters, digits, "
       ". _ -)"},
      {"sound /tmp/log",
       "line 1: \"/tmp/log\" is not a plain file name "
       "(letters, digits, . _ -)"},
      {"state .hidden",
       "line 1: \".hidden\" is not a plain file name "
       "(letters, digits, . _ -)"},
      {"wait 1\nclock 12:00:00.00",
       "line 2: clock must come before every other command"},
      {"clock 12:00:00.00\nclock 13:00:00.00", "line 2: clock given twice"},
      {"clock 24:00:00.00", "line 1: clock needs a time of day HH:MM:SS.cc"},
      {"clock 12:60:00.00", "line 1: clock needs a time of day HH:MM:SS.cc"},
      {"clock 12:00:00", "line 1: clock needs a time of day HH:MM:SS.cc"},
      {"clock 12:00:00.5", "line 1: clock needs a time of day HH:MM:SS.cc"},
      {"clock noon", "line 1: clock needs a time of day HH:MM:SS.cc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Script s;
    std::string error;
    EXPECT_FALSE(ParseScript(c.script, &s, &error));
    EXPECT_EQ(error, c.error);
  }
}

// `type` types everything after the first blank, as is - so also a text of
// blanks alone.
TEST(ScriptParser, TypeTakesATextOfBlanksAsIs) {
  // In the third row the leading blanks are skipped, the first of the three after the command
  // separates, and two remain as text. The last row shows that a tab separates too.
  struct Case {
    const char* script;
    const char* typed;
  } cases[] = {
      {"type  ", " "},
      {"type    ", "   "},
      {"  type   \r", "  "},  // the line's CR is its end, not text
      {"type\t  ", "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript(c.script, &s, &error)) << error;
    ASSERT_EQ(s.commands.size(), 1u);
    std::string typed;
    for (PcKeystroke k : s.commands[0].keys)
      typed += static_cast<char>(k.ascii);
    EXPECT_EQ(typed, c.typed);
  }
}

TEST(ScriptParser, RefusedScriptIsNotInstalled) {
  PcUseHeadless();
  std::string error;
  // Line 1 would type a key; the error on line 2 stops the whole script.
  EXPECT_FALSE(PcHeadlessLoadScript("type x\nwiat 10\n", &error));
  EXPECT_EQ(error, "line 2: unknown command \"wiat\"");
  try {
    PcReadKey();
    FAIL() << "a key arrived from a refused script";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST(ScriptParser, CommentsAndBlankLinesAloneMakeAnEmptyScript) {
  Script s;
  std::string error;
  // Success with no commands, not an error; a '#' after leading blanks or a tab still starts a
  // comment.
  EXPECT_TRUE(
      ParseScript("\n   \n# only a comment\n\t# another\n", &s, &error));
  EXPECT_TRUE(s.commands.empty());
  EXPECT_TRUE(ParseScript("", &s, &error));
}

}  // namespace
