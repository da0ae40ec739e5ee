// The files a headless run writes: PNG as shown, PGM colour numbers, the
// state record through its writer, and the speaker log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/headless/script.h"
#include "platform/platform.h"
#include "platform/present/screenshot.h"
#include "support/video.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

class OutputsTest : public testing::Test {
 protected:
  void SetUp() override {
    PcUseHeadless();
    dir_ = fs::temp_directory_path() /
           ("traxel-outputs-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    PcSetStateWriter(nullptr);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_, old_;
};

TEST_F(OutputsTest, PgmHoldsTheColourNumbers) {
  PokeVideo(0, 0, 15);
  PokeVideo(kScreenWidth - 1, kScreenHeight - 1, 4);
  PokeVideo(2, 1, 9);
  ASSERT_TRUE(PcWritePixelsPgm("c.pgm"));
  std::string pgm = Slurp("c.pgm");
  const std::string header = "P5\n640 350\n15\n";
  ASSERT_EQ(pgm.size(), header.size() + 640 * 350);
  EXPECT_EQ(pgm.substr(0, header.size()), header);
  EXPECT_EQ(pgm[header.size()], 15);
  EXPECT_EQ(pgm[header.size() + 642], 9);
  EXPECT_EQ(pgm.back(), 4);
}

TEST_F(OutputsTest, PngShowsThePictureThroughPaletteAndDac) {
  PokeVideo(0, 0, 4);           // red
  PokeVideo(639, 0, 6);         // brown through register 6 = 20
  PcSetPaletteRegister(1, 62);  // colour 1 now shows yellow
  PokeVideo(0, 349, 1);         // bottom-left
  ASSERT_TRUE(PcWriteScreenPng("s.png"));
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load("s.png", &w, &h, &n, 3);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  auto at = [&](int x, int y, int k) { return img[(y * w + x) * 3 + k]; };
  EXPECT_EQ(at(0, 0, 0), 170);
  EXPECT_EQ(at(0, 0, 1), 0);
  EXPECT_EQ(at(639, 0, 1), 85);
  EXPECT_EQ(at(0, 349, 0), 255);
  EXPECT_EQ(at(0, 349, 1), 255);
  EXPECT_EQ(at(0, 349, 2), 85);
  EXPECT_EQ(at(1, 1, 0) | at(1, 1, 1) | at(1, 1, 2), 0);
  stbi_image_free(img);
}

TEST_F(OutputsTest, StateFileUsesTheRegisteredWriter) {
  ASSERT_TRUE(PcWriteStateFile("none.txt"));  // no game yet: empty file
  EXPECT_EQ(Slurp("none.txt"), "");
  PcSetStateWriter([](std::ostream& out) { out << "Level=3\nLives=6\n"; });
  ASSERT_TRUE(PcWriteStateFile("state.txt"));
  EXPECT_EQ(Slurp("state.txt"), "Level=3\nLives=6\n");
  // The writer survives a reset of the machine.
  PcUseHeadless();
  ASSERT_TRUE(PcWriteStateFile("again.txt"));
  EXPECT_EQ(Slurp("again.txt"), "Level=3\nLives=6\n");
}

TEST_F(OutputsTest, SoundLogHasMillisecondsWithThreeDecimals) {
  PcSound(1000);
  PcWaitRetrace();  // 14.286 ms
  PcNoSound();
  PcDelay(1234);
  PcSound(55);
  ASSERT_TRUE(PcWriteSoundLog("speaker.log"));
  EXPECT_EQ(Slurp("speaker.log"), "0.000 1000\n14.286 0\n1248.286 55\n");
}

TEST_F(OutputsTest, ScriptCommandsWriteTheirFilesOnTheTimeline) {
  std::string error;
  ASSERT_TRUE(PcHeadlessLoadScript(
      "wait 30\npixels early.pgm\nwait 30\nscreen late.png\nsound s.log\n"
      "state st.txt\nwait 1\n",
      &error))
      << error;
  PcDelay(20);
  EXPECT_FALSE(fs::exists("early.pgm"));
  PokeVideo(0, 0, 2);
  PcDelay(20);  // 40 ms: the pixels are written
  EXPECT_TRUE(fs::exists("early.pgm"));
  EXPECT_FALSE(fs::exists("late.png"));
  EXPECT_EQ(Slurp("early.pgm")[14], 2);
  PcDelay(20);  // 60 ms: the rest
  EXPECT_TRUE(fs::exists("late.png"));
  EXPECT_TRUE(fs::exists("s.log"));
  EXPECT_TRUE(fs::exists("st.txt"));
}

TEST_F(OutputsTest, UnwritablePathReportsFailure) {
  EXPECT_FALSE(PcWritePixelsPgm("no-such-dir/c.pgm"));
  EXPECT_FALSE(PcWriteScreenPng("no-such-dir/s.png"));
  EXPECT_FALSE(PcWriteSoundLog("no-such-dir/s.log"));
  EXPECT_FALSE(PcWriteStateFile("no-such-dir/s.txt"));
}

// What may be under an output's name before it is written. None of it is
// written through, and afterwards the name is a plain file with the output.
struct Planted {
  const char* intent;
  void (*plant)(const std::string& name, const std::string& outside);
};
const Planted kPlanted[] = {
    {"a link to a file outside",
     [](const std::string& name, const std::string& outside) {
       std::ofstream(outside) << "keep";
       fs::create_symlink(outside, name);
     }},
    {"a dangling link to outside",
     [](const std::string& name, const std::string& outside) {
       fs::create_symlink(outside, name);
     }},
    {"a hard link to a file outside",
     [](const std::string& name, const std::string& outside) {
       std::ofstream(outside) << "keep";
       fs::create_hard_link(outside, name);
     }},
};
// (A FIFO, a device or a socket under the name is never replaced: the table
// of writers and special files in files_test.cpp.)

using Writer = bool (*)(const std::string&);
const struct {
  const char* name;
  Writer write;
} kWriters[] = {{"s.png", PcWriteScreenPng},
                {"c.pgm", PcWritePixelsPgm},
                {"st.txt", PcWriteStateFile},
                {"s.log", PcWriteSoundLog}};

TEST_F(OutputsTest, AnOutputNeverWritesThroughWhatIsUnderItsName) {
  const std::string outside =
      (dir_.parent_path() / ("traxel-outside-" + std::to_string(getpid())))
          .string();
  for (const Planted& p : kPlanted) {
    for (const auto& w : kWriters) {
      SCOPED_TRACE(std::string(p.intent) + ", " + w.name);
      fs::remove(outside);
      p.plant(w.name, outside);
      // In a child with an alarm, so that a writer that waits for a reader
      // fails the test instead of hanging it.
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        alarm(5);
        _exit(w.write(w.name) ? 0 : 1);
      }
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "status " << status;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(w.name)));
      EXPECT_EQ(fs::hard_link_count(w.name), 1u);
      if (fs::exists(outside)) {
        EXPECT_EQ(Slurp(outside), "keep");
      }
      EXPECT_EQ(
          std::distance(fs::directory_iterator("."), fs::directory_iterator()),
          1);  // no temporary file left beside it
      fs::remove(w.name);
    }
  }
  fs::remove(outside);
}

// A directory under the name: the writer fails, says so on stderr with the
// name and why, and leaves nothing behind.
TEST_F(OutputsTest, ADirectoryUnderTheNameIsAnErrorOnStderr) {
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    fs::create_directory(w.name);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.write(w.name));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("cannot write ") + w.name),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("directory"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_directory(w.name));
    EXPECT_EQ(
        std::distance(fs::directory_iterator("."), fs::directory_iterator()),
        1);
    fs::remove(w.name);
  }
}

// Before anything runs, a script whose output name is taken by a directory
// is refused with the line.
TEST_F(OutputsTest, AScriptWritingOverADirectoryIsRefusedWithItsLine) {
  fs::create_directory("st.txt");
  Script script;
  std::string error;
  ASSERT_TRUE(
      ParseScript("wait 10\nsound ok.log\nstate st.txt\n", &script, &error));
  EXPECT_FALSE(CheckScriptOutputs(script, &error));
  EXPECT_EQ(error,
            "line 3: \"st.txt\" is a directory, not a file that can be "
            "written");
  fs::remove("st.txt");
  EXPECT_TRUE(CheckScriptOutputs(script, &error));
}

}  // namespace
