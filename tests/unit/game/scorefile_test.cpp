// The high-score file's bytes: the exact written form, the reading rules for
// hand-edited files, and files built to break the reader.
#include "frontend/scorefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/flow_support.h"

namespace {

// Spells out the expected default file by hand instead of asking FormatTopScoreFile, so the format
// test compares against something independent. Seven entries of three lines each (name, score,
// level) give the 21 lines.
std::string DefaultFileBytes() {
  std::string bytes;
  for (int k = 0; k < 7; ++k) bytes += "NoName\r\n 0.0000000000E+00\r\n0\r\n";
  return bytes;
}

// The 17 characters are a sign place (blank or '-'), one digit, the point, ten decimals, 'E', the
// exponent's sign and two exponent digits: 1 + 1 + 1 + 10 + 1 + 1 + 2.
TEST(ScoreFileFormat, ScoreFieldIsSeventeenCharactersRoundedToElevenDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, " 0.0000000000E+00"},
      {-0.0, " 0.0000000000E+00"},  // a negative zero is written as zero
      {1234, " 1.2340000000E+03"},
      {-1234, "-1.2340000000E+03"},
      {5, " 5.0000000000E+00"},
      {12.5, " 1.2500000000E+01"},
      {123456789016.0, " 1.2345678902E+11"},  // 12th digit rounds up
      {123456789012.0, " 1.2345678901E+11"},  // and down
      {99999999999.5, " 1.0000000000E+11"},   // the carry moves the exponent
      {0.00001, " 1.0000000000E-05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatScoreField(c.value), c.text) << c.value;
  }
}

TEST(ScoreFileFormat, DefaultTableIsTwentyOneLinesEndedByCrLf) {
  EXPECT_EQ(FormatTopScoreFile(DefaultTopScoreTable()), DefaultFileBytes());
}

TEST(ScoreFileFormat, NamesAreWrittenAsStoredAndReadBackTheSame) {
  TopScoreTable table = DefaultTopScoreTable();
  // The explicit length is needed: built from the bare literal, the string would end at the NUL
  // and hold just "A".
  table.Name[1] = std::string("A\0B", 3);  // NUL kept
  table.Name[2] = "\xE9t\xE9 \x7F~";       // bytes outside 32..126
  // An empty name must come back as an empty name. The reader may not skip its blank line the way
  // it skips a blank line before a score.
  table.Name[3] = "";
  table.Name[4] = "Exactly15Chars!";
  table.Score[1] = 987654;
  table.Score[2] = -12;
  table.Level[1] = 40;
  table.Level[2] = 255;
  std::string bytes = FormatTopScoreFile(table);
  EXPECT_EQ(bytes.substr(0, 5), std::string("A\0B\r\n", 5));
  TopScoreTable back = ParseTopScoreFile(bytes);
  // Entries 5 to 7 were not touched above, so the loop also takes default entries through the
  // round trip.
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(back.Name[k].view(), table.Name[k].view()) << k;
    EXPECT_EQ(back.Score[k], table.Score[k]) << k;
    EXPECT_EQ(back.Level[k], table.Level[k]) << k;
  }
}

// A table as "name/score/level" strings for the entries, for short tables.
struct Entry {
  std::string name;
  double score;
  int level;
};

// Checks all seven places, not just the ones listed. Places past the end of head must hold an
// empty name, 0 and 0, so a reader that filled gaps with the default "NoName" would fail. The text
// in what tells which case broke.
void ExpectTable(const TopScoreTable& t, const std::vector<Entry>& head,
                 const std::string& what) {
  for (int k = 1; k <= 7; ++k) {
    // The table counts from 1 and head from 0, hence k - 1.
    Entry want =
        k <= static_cast<int>(head.size()) ? head[k - 1] : Entry{"", 0, 0};
    EXPECT_EQ(t.Name[k].view(), want.name) << what << ", entry " << k;
    EXPECT_EQ(t.Score[k], want.score) << what << ", entry " << k;
    EXPECT_EQ(t.Level[k], want.level) << what << ", entry " << k;
  }
}

// Once a number cannot be read, that field and everything after it stay empty or 0. With "lots" as
// Bob's score, the name Bob is already stored, but his level 2 and the whole Cid entry are not
// taken. Levels wrap modulo 256: 300 gives 300 - 256 = 44, and -1 gives 255.
TEST(ScoreFileRead, HandEditedFilesFollowTheReadingRules) {
  struct Case {
    const char* intent;
    // A std::string, because two cases hold a NUL byte. Those give their length, 9, which ends
    // them right after the level's digit, so they also cover a last line without a line end.
    std::string bytes;
    std::vector<Entry> head;  // the entries expected first; the rest empty
  } cases[] = {
      {"empty file", "", {}},
      {"short file: missing fields are empty and 0",
       "Ann\r\n 5.0E+00\r\n3\r\nBob\r\n",
       {{"Ann", 5, 3}, {"Bob", 0, 0}}},
      {"LF-only and lone-CR line ends",
       "Ann\n1234\n7\nBob\r99\r1\r",
       {{"Ann", 1234, 7}, {"Bob", 99, 1}}},
      {"a name keeps its first 15 characters, the rest of the line goes",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n 10\r\n2\r\n",
       {{"ABCDEFGHIJKLMNO", 10, 2}}},
      {"blanks and tabs before a number, text after it",
       "Ann\r\n  \t 1.5E+03 points\r\n\t 9 th\r\n",
       {{"Ann", 1500, 9}}},
      {"an empty score line: the number comes from the next line",
       "Ann\r\n\r\n 7\r\n2\r\nBob\r\n",
       {{"Ann", 7, 2}, {"Bob", 0, 0}}},
      {"decimal forms",
       "a\r\n+5\r\n1\r\nb\r\n5.\r\n1\r\nc\r\n.5\r\n1\r\n",
       {{"a", 5, 1}, {"b", 5, 1}, {"c", 0.5, 1}}},
      {"a hand-edited fraction is kept",
       "Ann\r\n12.5\r\n1\r\n",
       {{"Ann", 12.5, 1}}},
      {"levels keep their low 8 bits",
       "a\r\n1\r\n-1\r\nb\r\n1\r\n300\r\nc\r\n1\r\n$1F\r\n",
       {{"a", 1, 255}, {"b", 1, 44}, {"c", 1, 31}}},
      {"a score that is not a number stops the reading",
       "Ann\r\n100\r\n3\r\nBob\r\nlots\r\n2\r\nCid\r\n50\r\n1\r\n",
       {{"Ann", 100, 3}, {"Bob", 0, 0}}},
      {"a level that is not a whole number stops the reading",
       "Ann\r\n100\r\n3.5\r\nBob\r\n50\r\n1\r\n",
       {{"Ann", 100, 0}}},
      {"nan is not a number", "Ann\r\nnan\r\n3\r\nBob\r\n", {{"Ann", 0, 0}}},
      {"inf is not a number", "Ann\r\n-inf\r\n3\r\nBob\r\n", {{"Ann", 0, 0}}},
      {"a score too large for two exponent digits is not a number",
       "Ann\r\n1.5E+100\r\n3\r\n",
       {{"Ann", 0, 0}}},
      {"a huge exponent is not a number",
       "Ann\r\n1E+99999999999\r\n3\r\n",
       {{"Ann", 0, 0}}},
      {"a tiny score reads as 0",
       "Ann\r\n1E-400\r\n3\r\nBob\r\n2E-150\r\n4\r\n",
       {{"Ann", 0, 3}, {"Bob", 0, 4}}},
      {"broken numbers", "a\r\n5e\r\n1\r\n", {{"a", 0, 0}}},
      {"hexadecimal is no real", "a\r\n0x10\r\n1\r\n", {{"a", 0, 0}}},
      {"a lone sign is no level", "a\r\n1\r\n-\r\n", {{"a", 1, 0}}},
      {"NUL and high bytes in a name",
       std::string("A\0\xFF\r\n1\r\n1\r\n", 9),
       {{std::string("A\0\xFF", 3), 1, 1}}},
      {"a NUL inside a number stops the reading",
       std::string("A\r\n1\0"
                   "2\r\n1\r\n",
                   9),
       {{"A", 0, 0}}},
  };
  for (const Case& c : cases)
    ExpectTable(ParseTopScoreFile(c.bytes), c.head, c.intent);
}

TEST(ScoreFileRead, VeryLongLinesAreCutAndSkipped) {
  std::string bytes(1 << 20, 'x');
  bytes += "\r\n";
  // The number stands between 65536 blanks and 65536 nines. The blank after 42 ends it, so the
  // nines must be dropped as trailing text and not read as more digits.
  bytes += std::string(1 << 16, ' ') + "42 " + std::string(1 << 16, '9');
  bytes += "\r\n" + std::string(100000, '7') + "\r\nBob\r\n";
  TopScoreTable t = ParseTopScoreFile(bytes);
  EXPECT_EQ(t.Name[1].view(), std::string(15, 'x'));
  EXPECT_EQ(t.Score[1], 42);
  // 777...7 (100000 digits) modulo 256: 7 * (10^100000 - 1) / 9 mod 256.
  int low = 0;
  // Taking the remainder after each digit gives the same result as taking it once at the end, and
  // keeps the value small: at most 255 * 10 + 7 = 2557 before the reduction.
  for (int i = 0; i < 100000; ++i) low = (low * 10 + 7) % 256;
  EXPECT_EQ(t.Level[1], low);
  // Bob shows that the reader finds the start of the next line again after three oversized ones.
  EXPECT_EQ(t.Name[2].view(), "Bob");
}

// Whatever bytes the file holds, the table read from it is written in the
// file's exact form, and writing what that reads back gives the same bytes.
TEST(ScoreFileRead, EveryTableReadFromGarbageWritesBackTheSame) {
  // The fixed seed makes each run produce the same files, so a round number printed by a failure
  // can be reproduced.
  std::mt19937 random(12345);
  const char kAlphabet[] = "0123456789+-.eE$ \t\r\n\0xAn\xFF";
  // The length comes from sizeof because the alphabet has a NUL in its middle; minus 1 leaves out
  // only the terminator. In "\0xAn" the escape ends after the 0, so the characters are NUL, 'x',
  // 'A' and 'n'.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) {
      // Odd rounds take arbitrary bytes. Even rounds draw from characters that numbers and line
      // ends are made of, which gets the reader past the first field far more often.
      bytes += round % 2 ? static_cast<char>(random() % 256)
                         : alphabet[random() % alphabet.size()];
    }
    TopScoreTable once = ParseTopScoreFile(bytes);
    for (int k = 1; k <= 7; ++k) {
      ASSERT_EQ(FormatScoreField(once.Score[k]).size(), 17u) << round;
    }
    std::string written = FormatTopScoreFile(once);
    // The comparison is with the first written form, not with the garbage itself: the first
    // reading may cut names, reduce levels or stop early, and only from then on must nothing
    // change.
    ASSERT_EQ(FormatTopScoreFile(ParseTopScoreFile(written)), written) << round;
  }
}

// ---- Saving beside other games ----

std::string ReadBytes(const std::string& path) {
  // A file that cannot be opened yields an empty string, so a missing file shows up as a failed
  // comparison in the caller.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller goes on. Old contents are replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Listing() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.push_back(e.path().filename().string());
  }
  // The directory iterator promises no order, so the names are sorted to be comparable with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The default table with `head` as its first entries.
TopScoreTable Table(const std::vector<Entry>& head) {
  // Entries are put down in the order given, without ranking them, so head must already run from
  // the highest score down and hold at most seven. Places after it keep their default values.
  TopScoreTable t = DefaultTopScoreTable();
  for (std::size_t k = 1; k <= head.size(); ++k) {
    t.Name[k] = head[k - 1].name;
    t.Score[k] = head[k - 1].score;
    t.Level[k] = static_cast<uint8_t>(head[k - 1].level);
  }
  return t;
}

// Works on its own copy, so the table passed in stays as it was and calls can be nested: the inner
// entry is made first, as by the game that saved earlier.
TopScoreTable Entered(TopScoreTable t, const Entry& e) {
  EnterTopScore(&t, e.name, e.score, static_cast<uint8_t>(e.level));
  return t;
}

TEST(ScoreFileSave, ASaveEntersItsScoreIntoWhatOtherGamesSavedMeanwhile) {
  const TopScoreTable read = Table({{"Ann", 500, 5}, {"Bob", 400, 4}});
  // A table with no default places left. A score of 150 would rank seventh here, but once 800 and
  // 900 have been entered the last place is held by 300 and 150 no longer gets in.
  const TopScoreTable full = Table({{"A", 700, 7},
                                    {"B", 600, 6},
                                    {"C", 500, 5},
                                    {"D", 400, 4},
                                    {"E", 300, 3},
                                    {"F", 200, 2},
                                    {"G", 100, 1}});
  const Entry mine{"Mine", 450, 9};
  const Entry theirs{"Theirs", 900, 8};
  struct Case {
    const char* intent;
    std::optional<TopScoreTable> loaded;  // empty: a table made afresh
    TopScoreTable table;                  // what this game saves
    std::optional<TopScoreTable> now;     // the file when it saves
    TopScoreTable written;
  } cases[] = {
      {"no other save meanwhile: the table is written as it is", read,
       Entered(read, mine), read, Entered(read, mine)},
      {"another game entered a higher score: both are kept", read,
       Entered(read, mine), Entered(read, theirs),
       Entered(Entered(read, theirs), mine)},
      {"another game listed the same score first: it stays, once", read,
       Entered(read, mine), Entered(read, {"Theirs", 450, 1}),
       Entered(read, {"Theirs", 450, 1})},
      {"other games' entries pushed ours below the last place", full,
       Entered(full, {"Mine", 150, 9}),
       Entered(Entered(full, {"X", 800, 1}), {"Y", 900, 1}),
       Entered(Entered(full, {"X", 800, 1}), {"Y", 900, 1})},
      {"another game reset the table: ours goes into the reset one", read,
       Entered(read, mine), DefaultTopScoreTable(),
       Entered(DefaultTopScoreTable(), mine)},
      {"this game entered nothing: what the other saved stays", read, read,
       Entered(read, theirs), Entered(read, theirs)},
      {"a reset replaces whatever the file holds", std::nullopt,
       DefaultTopScoreTable(), Entered(read, theirs), DefaultTopScoreTable()},
      {"a first default table does not replace a file made meanwhile",
       DefaultTopScoreTable(), DefaultTopScoreTable(), Entered(read, theirs),
       Entered(read, theirs)},
      {"the file was removed meanwhile: the table is written", read,
       Entered(read, mine), std::nullopt, Entered(read, mine)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    // Each case needs a directory of its own, or the file of the case before would count as
    // another game's save.
    flowtest::ScratchDir dir;
    if (c.now) WriteBytes(kTopScoreFileName, FormatTopScoreFile(*c.now));
    // The third argument is what separates a reset from an ordinary save. The same default table
    // replaces the file when it is null, but leaves the other game's file alone when it points to
    // an equal table, since then this game has nothing new to add.
    ASSERT_TRUE(SaveTopScoreFile(kTopScoreFileName, c.table,
                                 c.loaded ? &*c.loaded : nullptr));
    // Byte for byte the file's own form, and nothing else left behind.
    EXPECT_EQ(ReadBytes(kTopScoreFileName), FormatTopScoreFile(c.written));
    EXPECT_EQ(Listing(), std::vector<std::string>{kTopScoreFileName});
  }
}

// A save that cannot have the lock (a game stopped in the middle of its
// save) waits a little and then saves as if alone rather than hang; a lock
// file left by a killed save holds no one up and goes with the next save.
TEST(ScoreFileSave, AHeldLockDelaysASaveButNeverStopsIt) {
  flowtest::ScratchDir dir;
  const std::string lockName = std::string(kTopScoreFileName) + ".lock";
  const TopScoreTable table = Table({{"Ann", 500, 5}});

  // An flock lock belongs to the open file description, not to the process, so this descriptor can
  // play the other game within one process: a separate open of the same file is refused the lock.
  int holder = open(lockName.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(SaveTopScoreFile(kTopScoreFileName, table, nullptr));
  auto waited = std::chrono::steady_clock::now() - start;
  // Only a lower bound is checked, as a busy machine can stretch the wait.
  EXPECT_GE(waited, std::chrono::milliseconds(kTopScoreLockWaitMs));
  EXPECT_EQ(ReadBytes(kTopScoreFileName), FormatTopScoreFile(table));
  // The lock file is its holder's: the save that went without leaves it.
  EXPECT_EQ(Listing(), (std::vector<std::string>{kTopScoreFileName, lockName}));
  // Closing the descriptor releases the lock but leaves the file on disk, which is just what a
  // killed save leaves behind.
  close(holder);

  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(
      SaveTopScoreFile(kTopScoreFileName, DefaultTopScoreTable(), nullptr));
  // Finishing in less than the full wait proves that the leftover file alone, with no lock on it,
  // does not delay the save.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(kTopScoreLockWaitMs));
  EXPECT_EQ(ReadBytes(kTopScoreFileName),
            FormatTopScoreFile(DefaultTopScoreTable()));
  EXPECT_EQ(Listing(), std::vector<std::string>{kTopScoreFileName});
}

// Whatever is planted under the lock file's name (a link, a directory, a
// pipe) is never followed or blocked on, and the save still goes through.
TEST(ScoreFileSave, ANonFileUnderTheLockNameIsLeftAlone) {
  const std::string lockName = std::string(kTopScoreFileName) + ".lock";
  struct Case {
    const char* intent;
    void (*plant)(const std::string& name);
  } cases[] = {
      {"a link to a file elsewhere",
       [](const std::string& name) {
         // The known content reveals whether a save wrote to or truncated the file through the
         // link.
         WriteBytes("target", "keep");
         std::filesystem::create_symlink("target", name);
       }},
      {"a directory",
       [](const std::string& name) {
         std::filesystem::create_directory(name);
       }},
      {"a pipe", [](const std::string& name) { mkfifo(name.c_str(), 0644); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    flowtest::ScratchDir dir;
    c.plant(lockName);
    EXPECT_TRUE(
        SaveTopScoreFile(kTopScoreFileName, DefaultTopScoreTable(), nullptr));
    EXPECT_EQ(ReadBytes(kTopScoreFileName),
              FormatTopScoreFile(DefaultTopScoreTable()));
    // symlink_status examines the name itself, whereas a plain exists would follow the link and
    // report on its target.
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::symlink_status(lockName)));
    // Only the link case creates this file.
    if (std::filesystem::exists("target")) {
      EXPECT_EQ(ReadBytes("target"), "keep");
    }
  }
}

// A save keeps the old file's permission bits (a private table stays
// private), but never set-user-id, set-group-id or sticky.
TEST(ScoreFileSave, PermissionBitsAreKeptButNeverSetIdOrSticky) {
  struct Case {
    mode_t old, saved;
  } cases[] = {
      {0600, 0600},  {0640, 0640},  {0604, 0604},  {0777, 0777},
      {06777, 0777}, {04755, 0755}, {02640, 0640}, {01644, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.old);
    flowtest::ScratchDir dir;
    WriteBytes(kTopScoreFileName, "old");
    // The bits are set with chmod because those of a newly created file are trimmed by the umask.
    ASSERT_EQ(chmod(kTopScoreFileName, c.old), 0);
    ASSERT_TRUE(ReplaceFileSafely(kTopScoreFileName, "new"));
    struct stat info;
    ASSERT_EQ(stat(kTopScoreFileName, &info), 0);
    // The mask 07777 drops the file type that st_mode also carries but keeps the three special
    // bits. With 0777 a surviving set-user-id bit would go unnoticed.
    EXPECT_EQ(info.st_mode & 07777, c.saved);
    EXPECT_EQ(ReadBytes(kTopScoreFileName), "new");
  }
}

}  // namespace
