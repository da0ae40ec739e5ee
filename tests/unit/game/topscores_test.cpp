// The high-score table in play: loading and creating "traxel.scr", entering
// the run's best score, the table screen with F1, hostile files and saves
// that fail or are cut short.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/scorefile.h"
#include "platform/keycodes.h"
#include "support/child.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"
#include "widgets/widgets.h"

namespace fs = std::filesystem;

namespace {

std::string DefaultFileBytes() {
  std::string bytes;
  for (int k = 0; k < 7; ++k) bytes += "NoName\r\n 0.0000000000E+00\r\n0\r\n";
  return bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Names of everything in the current directory.
std::vector<std::string> DirectoryListing() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class TopScoresTest : public GameTest {
 protected:
  flowtest::ScratchDir dir_;

  // Puts `scores` into a file (names "E1".."E7", levels 1..7) and loads it.
  void LoadScores(const std::vector<double>& scores) {
    TopScoreTable t;
    for (int k = 1; k <= 7; ++k) {
      t.Name[k] = "E" + std::to_string(k);
      t.Score[k] = scores[k - 1];
      t.Level[k] = static_cast<uint8_t>(k);
    }
    WriteFile(kTopScoreFileName, FormatTopScoreFile(t));
    LoadTopScores();
  }
  std::vector<double> Scores() const {
    return {G.HsScore.begin() + 1, G.HsScore.end()};
  }
};

// ---- Loading and creating the file ----

TEST_F(TopScoresTest, FirstLoadCreatesTheDefaultFile) {
  LoadTopScores();
  EXPECT_EQ(ReadFile(kTopScoreFileName), DefaultFileBytes());
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(G.HsName[k].view(), "NoName");
    EXPECT_EQ(G.HsScore[k], 0);
    EXPECT_EQ(G.HsLevel[k], 0);
  }
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"traxel.scr"});
}

TEST_F(TopScoresTest, LoadReplacesTheWholeTableInMemory) {
  G.HsName[5] = "Stale";
  G.HsScore[5] = 99;
  WriteFile(kTopScoreFileName, "Ann\r\n 1.5E+03\r\n4\r\n");
  LoadTopScores();
  EXPECT_EQ(G.HsName[1].view(), "Ann");
  EXPECT_EQ(G.HsScore[1], 1500);
  EXPECT_EQ(G.HsLevel[1], 4);
  EXPECT_EQ(G.HsName[5].view(), "");
  EXPECT_EQ(G.HsScore[5], 0);
  EXPECT_EQ(ReadFile(kTopScoreFileName), "Ann\r\n 1.5E+03\r\n4\r\n");  // as is
}

// ---- Entering the best score ----

TEST_F(TopScoresTest, RecordEntersTheBestScoreAtItsPlace) {
  struct Case {
    const char* intent;
    std::vector<double> table;
    double best;
    std::vector<double> after;
    int at;  // entry given the player's name, 0 for none
  } cases[] = {
      {"a best score of 0 is not entered",
       {0, 0, 0, 0, 0, 0, 0},
       0,
       {0, 0, 0, 0, 0, 0, 0},
       0},
      {"insertion at 2; entry 7 drops out",
       {2000, 1000, 0, 0, 0, 0, 7},
       1500,
       {2000, 1500, 1000, 0, 0, 0, 0},
       2},
      {"equal to entry 2 with entry 3 lower: not entered",
       {2000, 1000, 500, 0, 0, 0, 0},
       1000,
       {2000, 1000, 500, 0, 0, 0, 0},
       0},
      {"equal to entry 1: not entered",
       {2000, 1000, 0, 0, 0, 0, 0},
       2000,
       {2000, 1000, 0, 0, 0, 0, 0},
       0},
      {"above every entry: entry 1",
       {20, 10, 9, 8, 7, 6, 5},
       30,
       {30, 20, 10, 9, 8, 7, 6},
       1},
      {"below entry 7: nothing",
       {70, 60, 50, 40, 30, 20, 10},
       5,
       {70, 60, 50, 40, 30, 20, 10},
       0},
      {"above entry 7 only: the last place",
       {70, 60, 50, 40, 30, 20, 10},
       15,
       {70, 60, 50, 40, 30, 20, 15},
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    LoadScores(c.table);
    G.HighScore = c.best;
    G.HighScoreLevel = 9;
    G.PlayerName = "Twenty characters!!!";
    RecordTopScore();
    EXPECT_EQ(Scores(), c.after);
    for (int k = 1; k <= 7; ++k) {
      bool entered = k == c.at;
      EXPECT_EQ(G.HsName[k].view() == "Twenty characte", entered) << k;
      EXPECT_EQ(G.HsLevel[k] == 9, entered) << k;
    }
    // Recording does not save.
    LoadTopScores();
    EXPECT_EQ(Scores(), c.table);
  }
}

TEST_F(TopScoresTest, RecordingTwiceWithoutSavingEntersOnce) {
  LoadScores({2000, 1000, 0, 0, 0, 0, 0});
  G.HighScore = 1500;
  G.PlayerName = "Ann";
  RecordTopScore();
  RecordTopScore();  // reloads the file first: the first entry is dropped
  EXPECT_EQ(Scores(), (std::vector<double>{2000, 1500, 1000, 0, 0, 0, 0}));
  SaveTopScores();
  LoadTopScores();
  EXPECT_EQ(G.HsName[2].view(), "Ann");
  EXPECT_EQ(Scores(), (std::vector<double>{2000, 1500, 1000, 0, 0, 0, 0}));
}

// ---- The table screen ----

// What the screen shows in a score or level column is compared with the
// text drawn alone on the same background: the field's width, rounding and
// cut are all visible in the pixels.
TEST_F(TopScoresTest, ScoresShowAsWholeNumbersInAtLeastTwoCutToSix) {
  struct Case {
    double score;
    int level;
    const char* scoreText;
    const char* levelText;
  } cases[] = {
      {0, 0, " 0", " 0"},
      {5, 7, " 5", " 7"},
      {1234567, 40, "123456", "40"},  // seven digits: the first six shown
      {12.5, 255, "13", "255"},       // a hand-edited half rounds up
      {-3, 1, "-3", " 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scoreText);
    TopScoreTable t;
    t.Score[1] = c.score;
    t.Level[1] = static_cast<uint8_t>(c.level);
    WriteFile(kTopScoreFileName, FormatTopScoreFile(t));
    LoadTopScores();
    EXPECT_EQ(G.HsScore[1], c.score);  // stored in full
    PcHeadlessPushKey('x');
    ShowTopScores();
    flowtest::Screen shown = flowtest::CopyScreen();

    FillBackground();
    DrawShadowText(300, 110, 3, 15, kTriplexFont, 2, c.scoreText);
    DrawShadowText(530, 110, 3, 15, kTriplexFont, 2, c.levelText);
    flowtest::Screen alone = flowtest::CopyScreen();
    // The box leaves out the upright prompt along the right edge.
    EXPECT_TRUE(flowtest::SameBox(shown, alone, 290, 108, 630, 138));
  }
}

TEST_F(TopScoresTest, F1ResetsAndSavesOtherKeysJustLeave) {
  struct Case {
    const char* intent;
    bool extended;
    uint8_t code;
    bool reset;
  } cases[] = {
      {"F1", true, kScanF1, true},
      {"a cursor key", true, kScanUp, false},
      {"an ordinary key", false, 'x', false},
      {"';' has the code of F1's scan code", false, ';', false},
  };
  const std::string edited = "Ann\r\n 1.5E+03\r\n4\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(kTopScoreFileName, edited);
    LoadTopScores();
    if (c.extended) {
      PcHeadlessPushExtended(c.code);
    } else {
      PcHeadlessPushKey(c.code);
    }
    ShowTopScores();
    EXPECT_EQ(G.LastKey, c.code);
    EXPECT_EQ(G.HsName[1].view(), c.reset ? "NoName" : "Ann");
    EXPECT_EQ(G.HsName[2].view(), c.reset ? "NoName" : "");
    EXPECT_EQ(ReadFile(kTopScoreFileName),
              c.reset ? DefaultFileBytes() : edited);
  }
}

// ---- Hostile files ----

TEST_F(TopScoresTest, ANonFileUnderTheNameReadsAsAnEmptyTable) {
  struct Case {
    const char* intent;
    void (*make)();
    bool replacedBySave;
  } cases[] = {
      {"a directory", [] { fs::create_directory(kTopScoreFileName); }, false},
      {"a pipe (must not hang, is never replaced)",
       [] { mkfifo(kTopScoreFileName, 0644); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    fs::remove_all(kTopScoreFileName);
    c.make();
    G.HsName[1] = "Old";
    LoadTopScores();
    EXPECT_EQ(G.HsName[1].view(), "");
    G.HsName[1] = "New";
    SaveTopScores();
    EXPECT_EQ(fs::is_regular_file(kTopScoreFileName), c.replacedBySave);
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"traxel.scr"});
  }
}

TEST_F(TopScoresTest, SavingNeverWritesThroughALink) {
  std::string outside = fs::absolute("../outside_" + std::to_string(getpid()));
  fs::remove(outside);
  // A dangling link: the default table replaces the link, not its target.
  fs::create_symlink(outside, kTopScoreFileName);
  LoadTopScores();
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::is_symlink(kTopScoreFileName));
  EXPECT_EQ(ReadFile(kTopScoreFileName), DefaultFileBytes());

  // A link to a real file is read, but a save replaces the link itself.
  WriteFile(outside, "Far\r\n 9\r\n1\r\n");
  fs::remove(kTopScoreFileName);
  fs::create_symlink(outside, kTopScoreFileName);
  LoadTopScores();
  EXPECT_EQ(G.HsName[1].view(), "Far");
  SaveTopScores();
  EXPECT_EQ(ReadFile(outside), "Far\r\n 9\r\n1\r\n");
  EXPECT_FALSE(fs::is_symlink(kTopScoreFileName));
  fs::remove(outside);
}

// ---- Games saving into one table at once ----

struct Entry {
  std::string name;
  double score;
  int level;
};

struct Saver {
  std::string name;
  double score;  // all different, so the kept entries do not hang on order
  uint8_t level;
};

// Each saver is a game of its own (a process): it enters its best score into
// the table it loads, as the game-over menu does, then all of them save at
// the same moment.
void SaveAllAtOnce(const std::vector<Saver>& savers) {
  int ready[2], gate[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (const Saver& s : savers) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      close(gate[1]);
      G.PlayerName = s.name;
      G.HighScore = s.score;
      G.HighScoreLevel = s.level;
      RecordTopScore();
      char c = 0;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      SaveTopScores();
      _exit(0);
    }
    children.push_back(pid);
  }
  close(ready[1]);
  close(gate[0]);
  char c;
  for (std::size_t n = 0; n < savers.size(); ++n) {
    ASSERT_EQ(read(ready[0], &c, 1), 1);  // every game has loaded the table
  }
  close(gate[1]);  // and now all save
  close(ready[0]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST_F(TopScoresTest, GamesSavingAtOnceLoseNoEntry) {
  struct Case {
    const char* intent;
    int rounds, savers;
    bool aboveAll;  // each round's scores above every score before it
  } cases[] = {
      {"seven games a round, every entry kept", 100, 7, true},
      {"twelve games a round among the listed scores, the best seven kept", 30,
       12, false},
  };
  std::mt19937 random(2024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    fs::remove(kTopScoreFileName);
    LoadTopScores();
    int kept = 0, shouldKeep = 0, roundsWhole = 0;
    double top = 0;
    for (int r = 0; r < c.rounds; ++r) {
      TopScoreTable before = ParseTopScoreFile(ReadFile(kTopScoreFileName));
      std::vector<Saver> savers;
      std::vector<Entry> all;  // what the entry rules choose from
      for (int k = 1; k <= 7; ++k) {
        all.push_back({std::string(before.Name[k].view()), before.Score[k],
                       before.Level[k]});
      }
      for (int i = 0; i < c.savers; ++i) {
        double score = c.aboveAll ? top + 1 + i : 0;
        while (!c.aboveAll) {  // a fresh score, the range rising by round
          score = 300.0 * r + 1 + static_cast<double>(random() % 2000);
          bool fresh = true;
          for (const Entry& e : all) fresh = fresh && e.score != score;
          if (fresh) break;
        }
        std::string name = "R" + std::to_string(r) + "-" + std::to_string(i);
        savers.push_back({name, score, static_cast<uint8_t>(1 + i % 40)});
        all.push_back({name, score, 1 + i % 40});
      }
      top += c.savers;
      SaveAllAtOnce(savers);
      // Played one after another, the games would leave the seven best.
      std::stable_sort(
          all.begin(), all.end(),
          [](const Entry& a, const Entry& b) { return a.score > b.score; });
      TopScoreTable want;
      const std::string round = "R" + std::to_string(r) + "-";
      for (int k = 1; k <= 7; ++k) {
        want.Name[k] = all[k - 1].name;
        want.Score[k] = all[k - 1].score;
        want.Level[k] = static_cast<uint8_t>(all[k - 1].level);
        if (all[k - 1].name.rfind(round, 0) == 0) ++shouldKeep;
      }
      TopScoreTable got = ParseTopScoreFile(ReadFile(kTopScoreFileName));
      for (int k = 1; k <= 7; ++k) {
        if (got.Name[k].view().rfind(round, 0) == 0) ++kept;
      }
      bool whole = ReadFile(kTopScoreFileName) == FormatTopScoreFile(want);
      roundsWhole += whole;
      EXPECT_TRUE(whole) << "round " << r;
    }
    EXPECT_EQ(kept, shouldKeep);
    EXPECT_EQ(roundsWhole, c.rounds);
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"traxel.scr"});
    std::printf("  %s: %d rounds of %d savers, %d of %d new entries kept\n",
                c.intent, c.rounds, c.savers, kept, shouldKeep);
  }
}

// ---- Saves that fail ----

// Lets the test process write files of at most `bytes` bytes; writes past
// that fail as on a full disk (SIGXFSZ ignored) while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_;
  sighandler_t old_handler_;
};

TEST_F(TopScoresTest, ADiskFullMidSaveLeavesTheOldFileWhole) {
  const std::string old = "Ann\r\n 1.5E+03\r\n4\r\nBob\r\n 2\r\n1\r\n";
  WriteFile(kTopScoreFileName, old);
  LoadTopScores();
  G.HsName[3] = "New";
  G.HsScore[3] = 1;
  {
    FileSizeLimit limit(50);  // the table needs 210 bytes
    SaveTopScores();
  }
  EXPECT_EQ(ReadFile(kTopScoreFileName), old);
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"traxel.scr"});
  EXPECT_EQ(G.HsName[3].view(), "New");  // the table in memory is unchanged
  SaveTopScores();                       // room again: the save goes through
  LoadTopScores();
  EXPECT_EQ(G.HsName[3].view(), "New");
}

TEST_F(TopScoresTest, ASaveKilledBeforeTheRenameLeavesTheOldFileWhole) {
  const std::string old = "Ann\r\n 1.5E+03\r\n4\r\n";
  WriteFile(kTopScoreFileName, old);
  LoadTopScores();
  G.HsName[1] = "Killed";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The write past the limit raises SIGXFSZ, which kills the process in
    // the middle of writing the new table.
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{50, 50};
    setrlimit(RLIMIT_FSIZE, &limit);
    SaveTopScores();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(ReadFile(kTopScoreFileName), old);
  LoadTopScores();
  EXPECT_EQ(G.HsName[1].view(), "Ann");
  // The half-written temporary file and the lock file left by the killed
  // save do not stand in the way of the next one, which clears them away.
  // Whether a writer is alive is told by the lock it holds on its temporary
  // file, not by the process id in the name, which means nothing from
  // another process namespace: a file named for a live process here (pid 1)
  // but unlocked is stale, and a locked one named for a process gone here
  // (the killed child) is being written and is left alone.
  EXPECT_EQ(DirectoryListing(),
            (std::vector<std::string>{kTopScoreFileName,
                                      std::string(kTopScoreFileName) + ".lock",
                                      std::string(kTopScoreFileName) + ".tmp-" +
                                          std::to_string(child) + "-0"}));
  const std::string prefix = std::string(kTopScoreFileName) + ".tmp-";
  const std::string live = prefix + std::to_string(child) + "-77";
  const std::string foreign = prefix + "1-0";
  WriteFile(live, "half");
  WriteFile(foreign, "half");
  int writer = open(live.c_str(), O_RDONLY);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  G.HsName[1] = "Next";
  SaveTopScores();
  LoadTopScores();
  EXPECT_EQ(G.HsName[1].view(), "Next");
  EXPECT_EQ(DirectoryListing(),
            (std::vector<std::string>{kTopScoreFileName, live}));
  EXPECT_EQ(ReadFile(live), "half");
  close(writer);
}

// Runs `body` in a child as a user whom file modes bind: root drops to
// nobody first, giving it the current directory (reached through the
// working directory, so its parents need not be open to it). What the body
// found wrong comes back, "" when all was right.
std::string InChildAsPlainUser(const std::function<std::string()>& body) {
  return SaidByChild([&] {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (chown(".", kNobody, kNobody) != 0 ||
                           chown(kTopScoreFileName, kNobody, kNobody) != 0 ||
                           setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                           setuid(kNobody) != 0)) {
      return std::string("cannot become nobody");
    }
    return body();
  });
}

TEST_F(TopScoresTest, AReadOnlyDirectoryOrFileKeepsTheFileAndTheTable) {
  struct Case {
    const char* intent;
    const char* path;  // made read-only for the save
    mode_t mode;
  } cases[] = {
      {"a read-only directory", ".", 0755},
      {"a read-only file", kTopScoreFileName, 0644},
  };
  const std::string old = "Ann\r\n 1.5E+03\r\n4\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    WriteFile(kTopScoreFileName, old);
    LoadTopScores();
    const std::string wrong = InChildAsPlainUser([&] {
      chmod(c.path, 0555 & c.mode);
      if (access(c.path, W_OK) == 0) return std::string("still writable");
      G.HsName[2] = "New";
      SaveTopScores();
      chmod(c.path, c.mode);
      std::string w;
      if (ReadFile(kTopScoreFileName) != old) w += "the file changed; ";
      if (G.HsName[2].view() != "New") w += "the table in memory changed; ";
      if (DirectoryListing() != std::vector<std::string>{"traxel.scr"})
        w += "something was left beside it; ";
      return w;
    });
    EXPECT_EQ(wrong, "");
  }
}

// A directory where no file can be created, even by root: the default table
// cannot be written, so it cannot be read back either.
TEST_F(TopScoresTest, NoFileCanBeCreatedGivesAnEmptyTable) {
  fs::path here = fs::current_path();
  fs::current_path("/proc/self");
  LoadTopScores();
  fs::current_path(here);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(G.HsName[k].view(), "") << k;
    EXPECT_EQ(G.HsScore[k], 0) << k;
  }
}

}  // namespace
