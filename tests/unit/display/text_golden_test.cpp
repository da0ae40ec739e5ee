// Golden pictures of text in every font and size the screens use, kept as
// small PGM crops beside this file and compared pixel for pixel.
//
// TRAXEL_UPDATE_GOLDEN=1 rewrites them, plus golden/review_N.png with all
// of them laid out on screens for a look by eye.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "platform/present/screenshot.h"
#include "support/golden.h"
#include "support/video.h"

namespace {

struct GoldenCase {
  const char* name;
  int font, direction, size, x, y;
  const char* text;
};

const GoldenCase kCases[] = {
    {"bitmap_charset_1", kDefaultFont, kHorizDir, 1, 4, 4,
     " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNO"},
    {"bitmap_charset_2", kDefaultFont, kHorizDir, 1, 4, 4,
     "PQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x01"},
    {"bitmap_status_line", kScriptFont, kHorizDir, 8, 40, 340,
     "LIVES : 6  LEVEL : 12  GAME SPEED : 5"},
    {"triplex_1", kTriplexFont, kHorizDir, 1, 240, 0,
     "HIGH SCORE : 1234567890"},
    {"triplex_1_mixed", kTriplexFont, kHorizDir, 1, 75, 0,
     "Ada Lovelace, % CLEARED (gjpqy)"},
    {"triplex_2", kTriplexFont, kHorizDir, 2, 190, 200, "Begin the game !"},
    // The level-complete cheer, where it stands: its J once had no width.
    {"triplex_2_good_job", kTriplexFont, kHorizDir, 2, 238, 80, " GOOD JOB"},
    {"triplex_3", kTriplexFont, kHorizDir, 3, 70, 70, "Name   Score   Level"},
    {"triplex_4", kTriplexFont, kHorizDir, 4, 150, 80, "GREAT WORK"},
    {"triplex_5", kTriplexFont, kHorizDir, 5, 120, 8, "TRAXEL TOP SCORES"},
    {"triplex_6", kTriplexFont, kHorizDir, 6, 168, 86, "T R A X E L"},
    {"triplex_7", kTriplexFont, kHorizDir, 7, 205, 13, "TRAXEL"},
    {"bitmap_vertical", kScriptFont, kVertDir, 5, 10, 110, "Press ESC to Quit"},
    {"triplex_1_vertical", kTriplexFont, kVertDir, 1, 120, 100, "3000 BONUS"},
};

std::string GoldenPath(const std::string& name) {
  return std::string(TRAXEL_TEST_DATA) + "/unit/display/golden/" + name;
}

class GoldenTest : public GraphTest {
 protected:
  static void Draw(const GoldenCase& c) {
    ClearViewPort();
    SetColor(15);
    SetTextStyle(c.font, c.direction, c.size);
    OutTextXY(c.x, c.y, c.text);
  }
};

TEST_F(GoldenTest, TextMatchesTheGoldenPictures) {
  const bool update = UpdatingGolden();
  std::vector<GoldenCrop> crops;
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Draw(c);
    Box ink = Ink(15);
    ASSERT_FALSE(ink.empty());
    const std::string path = GoldenPath(std::string(c.name) + ".pgm");
    if (update) {
      GoldenCrop crop = CropOf(std::max(ink.x1 - 1, 0), std::max(ink.y1 - 1, 0),
                               std::min(ink.x2 + 1, kScreenWidth - 1),
                               std::min(ink.y2 + 1, kScreenHeight - 1));
      ASSERT_TRUE(WriteGoldenPgm(path, crop));
      crops.push_back(crop);
      continue;
    }
    GoldenCrop want;
    ASSERT_TRUE(ReadGoldenPgm(path, &want))
        << path << " is missing or unreadable; TRAXEL_UPDATE_GOLDEN=1 "
        << "writes it";
    const GoldenCrop got =
        CropOf(want.x, want.y, want.x + want.w - 1, want.y + want.h - 1);
    EXPECT_EQ(GoldenDifferences(want, got), 0) << "pixels differ from " << path;
    // Nothing drawn outside the golden crop either.
    EXPECT_GE(ink.x1, want.x);
    EXPECT_GE(ink.y1, want.y);
    EXPECT_LT(ink.x2, want.x + want.w);
    EXPECT_LT(ink.y2, want.y + want.h);
  }
  if (!update) return;
  // The review sheets: the crops shelf by shelf, each in its own colour on
  // dark blue, a new screen (review_N.png) when one is full.
  int sheet = 0, x = 2, y = 2, shelf = 0, colour = 9;
  auto newSheet = [&] {
    SetFillStyle(kSolidFill, 1);
    Bar(0, 0, GetMaxX(), GetMaxY());
    x = 2;
    y = 2;
    shelf = 0;
  };
  auto writeSheet = [&] {
    ++sheet;
    EXPECT_TRUE(PcWriteScreenPng(
        GoldenPath("review_" + std::to_string(sheet) + ".png")));
  };
  newSheet();
  for (const GoldenCrop& crop : crops) {
    if (x + crop.w > kScreenWidth) {
      x = 2;
      y += shelf + 4;
      shelf = 0;
    }
    if (y + crop.h > kScreenHeight) {
      writeSheet();
      newSheet();
    }
    for (int r = 0; r < crop.h; ++r) {
      for (int c = 0; c < crop.w; ++c) {
        if (crop.pixels[r * crop.w + c]) {
          PokeVideo(x + c, y + r, static_cast<uint8_t>(colour));
        }
      }
    }
    x += crop.w + 6;
    shelf = std::max(shelf, crop.h);
    colour = colour == 15 ? 10 : colour + 1;
  }
  writeSheet();
}

}  // namespace
