// The files a headless run writes: PNG as shown, PGM colour numbers, the
// state record through its writer, and the speaker log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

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
  uint8_t* video = PcVideoMemory();
  video[0] = 15;
  video[kScreenWidth * kScreenHeight - 1] = 4;
  video[kScreenWidth + 2] = 9;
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
  uint8_t* video = PcVideoMemory();
  video[0] = 4;                   // red
  video[639] = 6;                 // brown through register 6 = 20
  PcSetPaletteRegister(1, 62);    // colour 1 now shows yellow
  video[kScreenWidth * 349] = 1;  // bottom-left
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
  PcVideoMemory()[0] = 2;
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

}  // namespace
