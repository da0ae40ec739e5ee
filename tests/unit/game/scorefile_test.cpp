// The high-score file's bytes: the exact written form, the reading rules for
// hand-edited files, and files built to break the reader.
#include "frontend/scorefile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string DefaultFileBytes() {
  std::string bytes;
  for (int k = 0; k < 7; ++k) bytes += "NoName\r\n 0.0000000000E+00\r\n0\r\n";
  return bytes;
}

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
  table.Name[1] = std::string("A\0B", 3);  // NUL kept
  table.Name[2] = "\xE9t\xE9 \x7F~";       // bytes outside 32..126
  table.Name[3] = "";
  table.Name[4] = "Exactly15Chars!";
  table.Score[1] = 987654;
  table.Score[2] = -12;
  table.Level[1] = 40;
  table.Level[2] = 255;
  std::string bytes = FormatTopScoreFile(table);
  EXPECT_EQ(bytes.substr(0, 5), std::string("A\0B\r\n", 5));
  TopScoreTable back = ParseTopScoreFile(bytes);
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

void ExpectTable(const TopScoreTable& t, const std::vector<Entry>& head,
                 const std::string& what) {
  for (int k = 1; k <= 7; ++k) {
    Entry want =
        k <= static_cast<int>(head.size()) ? head[k - 1] : Entry{"", 0, 0};
    EXPECT_EQ(t.Name[k].view(), want.name) << what << ", entry " << k;
    EXPECT_EQ(t.Score[k], want.score) << what << ", entry " << k;
    EXPECT_EQ(t.Level[k], want.level) << what << ", entry " << k;
  }
}

TEST(ScoreFileRead, HandEditedFilesFollowTheReadingRules) {
  struct Case {
    const char* intent;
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
  bytes += std::string(1 << 16, ' ') + "42 " + std::string(1 << 16, '9');
  bytes += "\r\n" + std::string(100000, '7') + "\r\nBob\r\n";
  TopScoreTable t = ParseTopScoreFile(bytes);
  EXPECT_EQ(t.Name[1].view(), std::string(15, 'x'));
  EXPECT_EQ(t.Score[1], 42);
  // 777...7 (100000 digits) modulo 256: 7 * (10^100000 - 1) / 9 mod 256.
  int low = 0;
  for (int i = 0; i < 100000; ++i) low = (low * 10 + 7) % 256;
  EXPECT_EQ(t.Level[1], low);
  EXPECT_EQ(t.Name[2].view(), "Bob");
}

// Whatever bytes the file holds, the table read from it is written in the
// file's exact form, and writing what that reads back gives the same bytes.
TEST(ScoreFileRead, EveryTableReadFromGarbageWritesBackTheSame) {
  std::mt19937 random(12345);
  const char kAlphabet[] = "0123456789+-.eE$ \t\r\n\0xAn\xFF";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) {
      bytes += round % 2 ? static_cast<char>(random() % 256)
                         : alphabet[random() % alphabet.size()];
    }
    TopScoreTable once = ParseTopScoreFile(bytes);
    for (int k = 1; k <= 7; ++k) {
      ASSERT_EQ(FormatScoreField(once.Score[k]).size(), 17u) << round;
    }
    std::string written = FormatTopScoreFile(once);
    ASSERT_EQ(FormatTopScoreFile(ParseTopScoreFile(written)), written) << round;
  }
}

}  // namespace
