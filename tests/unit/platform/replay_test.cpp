// The replay file: what is written reads back the same; a changed byte
// never passes as a whole replay; every cut leaves the keystrokes before
// it; foreign formats and out-of-range fields are refused with a reason.
#include "platform/replay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Sample {
  ReplayHeader header;
  std::vector<ReplayKey> keys;
  std::vector<std::size_t> checksAfter;  // a check after this many keys
  ReplayEnd end;
  std::string bytes;
  std::vector<std::size_t> keyEnds;  // the byte where each key record ends
  ReplayReading reading;             // another game's table, found later
  ReplaySaveFailure failure;         // a save on a full disk
};

// A short run with one keystroke of each kind (a repeat too), a long pause,
// two checks and a saved table.
Sample MakeSample() {
  Sample s;
  s.header.programVersion = "1.0.0";
  s.header.clockStart = 45'296'780'000ull;  // 12:34:56.78
  s.header.tableFlags =
      kReplayTablePresent | kReplayTableWritable | kReplayTableDirWritable;
  s.header.table = "NoName\r\n 0.0000000000E+00\r\n0\r\n";
  s.keys = {{1'000'000, {'a', 0}},      {1'000'000, {0, 72}},
            {1'014'286, {13, 28}},      {3'600'000'000ull, {' ', 0}},
            {3'600'000'123ull, {0, 0}}, {3'600'040'123ull, {0, 0}}};
  s.checksAfter = {2, 5};
  s.end.at = 3'700'000'000ull;
  s.end.status = 0;
  s.end.digest = 0x0123456789ABCDEFull;
  s.end.tableSaved = true;
  s.end.table = "qv\r\n 1.2340000000E+03\r\n3\r\n";
  s.reading = {3, true, true, "Bo\r\n 5.0000000000E+01\r\n1\r\n", 3};
  s.failure = {2, 28, 4};  // ENOSPC
  s.end.left = true;

  ReplayEncoder enc;
  s.bytes = enc.Begin(s.header);
  for (std::size_t i = 0; i < s.keys.size(); ++i) {
    s.bytes += enc.Key(s.keys[i].at, s.keys[i].key);
    s.keyEnds.push_back(s.bytes.size());
    for (std::size_t n : s.checksAfter)
      if (n == i + 1) s.bytes += enc.Check(0xC0FFEE00ull + n);
    if (i + 1 == s.reading.keys) s.bytes += enc.Reading(s.reading);
    if (i + 1 == s.failure.keys) s.bytes += enc.SaveFailure(s.failure);
  }
  s.bytes += enc.End(s.end);
  return s;
}

TEST(ReplayFile, ReadsBackWhatWasWritten) {
  Sample s = MakeSample();
  Replay r;
  std::string error;
  ASSERT_TRUE(ParseReplay(s.bytes, &r, &error)) << error;
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.header.programVersion, "1.0.0");
  EXPECT_EQ(r.header.clockStart, s.header.clockStart);
  EXPECT_EQ(r.header.tableFlags, s.header.tableFlags);
  EXPECT_EQ(r.header.table, s.header.table);
  ASSERT_EQ(r.keys.size(), s.keys.size());
  for (std::size_t i = 0; i < s.keys.size(); ++i) {
    EXPECT_EQ(r.keys[i].at, s.keys[i].at) << i;
    EXPECT_EQ(r.keys[i].key.ascii, s.keys[i].key.ascii) << i;
    EXPECT_EQ(r.keys[i].key.scan, s.keys[i].key.scan) << i;
  }
  ASSERT_EQ(r.checks.size(), 2u);
  EXPECT_EQ(r.checks[0].keys, 2u);
  EXPECT_EQ(r.checks[0].digest, 0xC0FFEE02ull);
  EXPECT_EQ(r.checks[1].keys, 5u);
  ASSERT_EQ(r.readings.size(), 1u);
  EXPECT_EQ(r.readings[0].n, 3u);
  EXPECT_TRUE(r.readings[0].present && r.readings[0].read);
  EXPECT_EQ(r.readings[0].bytes, s.reading.bytes);
  EXPECT_EQ(r.readings[0].keys, 3u);
  ASSERT_EQ(r.saveFailures.size(), 1u);
  EXPECT_EQ(r.saveFailures[0].n, 2u);
  EXPECT_EQ(r.saveFailures[0].error, 28);
  // And it writes back byte for byte.
  EXPECT_EQ(EncodeReplay(r), s.bytes);
  EXPECT_EQ(r.end.at, s.end.at);
  EXPECT_EQ(r.end.digest, s.end.digest);
  EXPECT_TRUE(r.end.tableSaved);
  EXPECT_EQ(r.end.table, s.end.table);
  EXPECT_TRUE(r.end.left);
}

TEST(ReplayFile, KeystrokesAreSmall) {
  // Type, delta, code, check: a key in play a second after the last takes
  // five bytes, a key held down three.
  struct Case {
    const char* intent;
    uint64_t at;
    PcKeystroke key;
    std::size_t bytes;
  } cases[] = {
      {"an arrow a second in", 1'000'000, {0, 72}, 5},
      {"a character 100 ms later", 1'100'000, {'y', 0}, 5},
      {"a key with both codes at once", 1'100'000, {'y', 21}, 5},
      {"that key again, held down", 1'140'000, {'y', 21}, 3},
      {"again, a moment later", 1'141'234, {'y', 21}, 4},
      {"an hour's pause", 3'601'141'234ull, {0, 80}, 7},
  };
  ReplayEncoder enc;
  enc.Begin(ReplayHeader{"1", 0, 0, ""});
  for (const Case& c : cases)
    EXPECT_EQ(enc.Key(c.at, c.key).size(), c.bytes) << c.intent;
}

TEST(ReplayFile, NoChangedByteEverPassesAsAWholeReplay) {
  Sample s = MakeSample();
  for (std::size_t pos = 0; pos < s.bytes.size(); ++pos) {
    for (int flip : {0x01, 0x80, 0xFF}) {
      std::string bytes = s.bytes;
      bytes[pos] = static_cast<char>(bytes[pos] ^ flip);
      Replay r;
      std::string error;
      bool ok = ParseReplay(bytes, &r, &error);
      EXPECT_FALSE(ok && r.ended) << "byte " << pos << " ^ " << flip;
      if (!ok) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

TEST(ReplayFile, AChangedKeystrokeIsCaughtBeforeAnySeal) {
  // A file cut short after its keys has no seal after them: each key's own
  // check byte catches the change.
  // The last keystroke before the cut: an ordinary one, then a repeat
  // (whose record starts after the check that follows the fifth key).
  Sample s = MakeSample();
  for (std::size_t last : {4u, 5u}) {
    std::string cut = s.bytes.substr(0, s.keyEnds[last]);
    std::size_t from = last == 4 ? s.keyEnds[3] : s.keyEnds[5] - 3;
    for (std::size_t pos = from; pos < cut.size(); ++pos) {
      std::string bytes = cut;
      bytes[pos] = static_cast<char>(bytes[pos] ^ 0x04);
      Replay r;
      std::string error;
      bool ok = ParseReplay(bytes, &r, &error);
      EXPECT_FALSE(ok) << "byte " << pos;
      EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    }
  }
}

TEST(ReplayFile, EveryCutKeepsTheKeystrokesBeforeIt) {
  Sample s = MakeSample();
  std::size_t headerEnd = s.bytes.size();
  {
    ReplayEncoder enc;
    headerEnd = enc.Begin(s.header).size();
  }
  for (std::size_t size = 0; size < s.bytes.size(); ++size) {
    for (bool zeros : {false, true}) {
      // A machine that went down can leave zeros where the last bytes were.
      std::string bytes = s.bytes.substr(0, size);
      if (zeros) bytes.append(700, '\0');
      Replay r;
      std::string error;
      bool ok = ParseReplay(bytes, &r, &error);
      if (size < headerEnd) {
        EXPECT_FALSE(ok) << size;
        continue;
      }
      ASSERT_TRUE(ok) << size << ": " << error;
      EXPECT_FALSE(r.ended) << size;
      EXPECT_FALSE(r.cutShort.empty());
      std::size_t whole = 0;
      while (whole < s.keyEnds.size() && s.keyEnds[whole] <= size) ++whole;
      EXPECT_EQ(r.keys.size(), whole) << size;
    }
  }
}

TEST(ReplayFile, RefusesWhatItCannotTrust) {
  Sample s = MakeSample();
  auto Refusal = [](const std::string& bytes) {
    Replay r;
    std::string error;
    return ParseReplay(bytes, &r, &error) ? std::string("accepted") : error;
  };
  // Builds a file from a header record body given as is (then sealed).
  auto WithHeader = [](std::string body, int format = 1) {
    std::string bytes("\x89TRX\r\n\x1a\n", 8);
    bytes.push_back(static_cast<char>(format));
    bytes += body;
    uint32_t crc = ReplayCrc32(0, bytes);
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<char>(crc >> (8 * i)));
    return bytes;
  };
  // A keystroke, then two readings of the table or two failed saves.
  auto TwoRecords = [](bool readings, uint64_t first, uint64_t second) {
    ReplayEncoder enc;
    std::string bytes = enc.Begin(ReplayHeader{"1", 0, 0, ""});
    bytes += enc.Key(1000, {'a', 0});
    for (uint64_t n : {first, second})
      bytes += readings ? enc.Reading({n, true, true, "x", 1})
                        : enc.SaveFailure({n, 13, 1});
    return bytes;
  };
  auto Spoilt = [](std::string bytes) {
    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    return bytes;
  };
  std::string version = std::string("H\x05", 2) + "1.0.0";
  const std::string day = "\x80\xC0\xDD\xEE\xC1\x02";  // 86 400 000 000 us
  struct Case {
    const char* intent;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"plain text", "hello, this is not a replay", "not a TRAXEL replay"},
      {"a newer format", WithHeader(version + std::string("\0\0\0", 3), 3),
       "format 3"},
      {"a table's reading in format 1",
       WithHeader(version + std::string("\0\0\0", 3)) + "T", "unknown"},
      {"no program version", WithHeader(std::string("H\0\0\0\0", 5)),
       "program version"},
      {"a control character in the version",
       WithHeader(std::string("H\x02\x1b[\0\0\0", 7)), "program version"},
      {"a start time a day long",
       WithHeader(version + day + std::string("\0\0", 2)), "time of day"},
      {"a game option", WithHeader(version + std::string("\0\x01\0", 3)),
       "game options"},
      {"unknown table flags", WithHeader(version + std::string("\0\0\x08", 3)),
       "table flags"},
      {"a table too large",
       WithHeader(version + std::string("\0\0\x01\x81\x80\x80\x01", 7)),
       "too large"},
      {"a varint not in its shortest form",
       WithHeader(version + std::string("\x80\0\0\0", 4)), "time of day"},
      {"an unknown record", s.bytes.substr(0, s.keyEnds[0]) + "Z", "unknown"},
      {"bytes after the end", s.bytes + "k", "follow its end"},
      {"bytes after the end, then zeros", s.bytes + std::string("k\0\0", 3),
       "follow its end"},
      {"the table's readings going back", TwoRecords(true, 2, 2), "backwards"},
      {"the table's saves going back", TwoRecords(false, 3, 1), "backwards"},
      {"a wrong header seal",
       Spoilt(WithHeader(version + std::string(3, '\0'))), "check"},
  };
  for (const Case& c : cases) {
    std::string said = Refusal(c.bytes);
    EXPECT_NE(said.find(c.says), std::string::npos)
        << c.intent << ": said \"" << said << "\"";
  }
  // The well-formed header the cases above spoil reads, in both formats.
  EXPECT_EQ(Refusal(WithHeader(version + std::string("\0\0\0", 3))),
            "accepted");
  EXPECT_EQ(Refusal(WithHeader(version + std::string("\0\0\0", 3), 2)),
            "accepted");
}

TEST(ReplayFile, ZerosAfterAWholeReplayAreWhatACrashLeaves) {
  // As after a cut-short file: a machine that went down after the last
  // write can leave a block of zeros there.
  Sample s = MakeSample();
  for (std::size_t zeros : {1u, 512u, 4096u}) {
    Replay r;
    std::string error;
    EXPECT_TRUE(ParseReplay(s.bytes + std::string(zeros, '\0'), &r, &error))
        << zeros << ": " << error;
    EXPECT_TRUE(r.ended) << zeros;
    EXPECT_EQ(r.length, s.bytes.size()) << zeros;
  }
}

TEST(ReplayFile, ARunLongerThanAMonthIsRefused) {
  // Verifying plays all of it: a month is the most it will play.
  for (uint64_t days : {29u, 31u}) {
    ReplayEncoder enc;
    std::string bytes = enc.Begin(ReplayHeader{"1", 0, 0, ""});
    bytes += enc.Key(days * 86'400'000'000ull, {'a', 0});
    Replay r;
    std::string error;
    EXPECT_EQ(ParseReplay(bytes, &r, &error), days < 30) << days << error;
  }
}

TEST(ReplayFile, AChecksPlaceIsAfterAKeystroke) {
  ReplayEncoder enc;
  std::string bytes = enc.Begin(ReplayHeader{"1", 0, 0, ""});
  std::string early = bytes + enc.Check(1);  // before any keystroke
  Replay r;
  std::string error;
  EXPECT_FALSE(ParseReplay(early, &r, &error));
  EXPECT_NE(error.find("check"), std::string::npos) << error;
}

TEST(ReplayFile, Crc32IsTheCommonOne) {
  EXPECT_EQ(ReplayCrc32(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(ReplayCrc32(ReplayCrc32(0, "1234"), "56789"), 0xCBF43926u);
}

}  // namespace
