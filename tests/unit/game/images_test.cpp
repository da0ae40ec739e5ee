// The fixed pictures: sizes, colours and counts as the game draws them, the
// title plate's bevel and lettering, and the explosion cloud's make-up.
#include "assets/images.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "display/graph.h"
#include "platform/platform.h"
#include "support/game_fixture.h"

namespace {

int Width(const uint8_t* p) { return (p[0] | p[1] << 8) + 1; }
int Height(const uint8_t* p) { return (p[2] | p[3] << 8) + 1; }
int At(const uint8_t* p, int x, int y) { return p[4 + y * Width(p) + x]; }

std::map<int, int> Colours(const uint8_t* p) {
  std::map<int, int> n;
  for (int y = 0; y < Height(p); ++y)
    for (int x = 0; x < Width(p); ++x) ++n[At(p, x, y)];
  return n;
}

bool MirroredLeftRight(const uint8_t* p) {
  for (int y = 0; y < Height(p); ++y)
    for (int x = 0; x < Width(p); ++x)
      if (At(p, x, y) != At(p, Width(p) - 1 - x, y)) return false;
  return true;
}

bool MirroredTopBottom(const uint8_t* p) {
  for (int y = 0; y < Height(p); ++y)
    for (int x = 0; x < Width(p); ++x)
      if (At(p, x, y) != At(p, x, Height(p) - 1 - y)) return false;
  return true;
}

TEST(ImagesTest, SizesAndColourCounts) {
  const struct {
    const char* name;
    const uint8_t* picture;
    int w, h;
    std::map<int, int> colours;  // the grids' counts; 0 fills the rest
  } cases[] = {
      {"chaser", ChaserImage, 11, 11, {{0, 121 - 49}, {15, 49}}},
      {"mine", MineImage, 21, 19, {{0, 399 - 319}, {4, 132}, {10, 187}}},
      {"smiley", SmileyImage, 23, 23, {{0, 529 - 386}, {14, 386}}},
      {"blast",
       BlastImage,
       77,
       58,
       {{0, 4466 - 1090}, {4, 264}, {5, 299}, {10, 262}, {11, 257}, {15, 8}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Width(c.picture), c.w) << c.name;
    EXPECT_EQ(Height(c.picture), c.h) << c.name;
    EXPECT_EQ(Colours(c.picture), c.colours) << c.name;
  }
  EXPECT_EQ(Width(TitlePlateImage), 65);
  EXPECT_EQ(Height(TitlePlateImage), 30);
}

TEST(ImagesTest, GridShapes) {
  EXPECT_TRUE(MirroredLeftRight(ChaserImage) && MirroredTopBottom(ChaserImage));
  EXPECT_TRUE(MirroredLeftRight(MineImage) && MirroredTopBottom(MineImage));
  EXPECT_TRUE(MirroredLeftRight(SmileyImage));
  // The mine placement's four test points are light green.
  for (auto [x, y] : {std::pair{10, 1}, {1, 9}, {10, 17}, {19, 9}})
    EXPECT_EQ(At(MineImage, x, y), 10) << x << "," << y;
  // The smiley's eyes and nose are holes in the disc.
  EXPECT_EQ(At(SmileyImage, 6, 5), 0);
  EXPECT_EQ(At(SmileyImage, 11, 12), 0);
  EXPECT_EQ(At(SmileyImage, 10, 12), 0);
  EXPECT_EQ(At(SmileyImage, 11, 9), 14);
  // The chaser's centre row is solid.
  for (int x = 0; x < 11; ++x) EXPECT_EQ(At(ChaserImage, x, 5), 15);
}

TEST(ImagesTest, TitlePlateBevelMeetsOnTheDiagonals) {
  const uint8_t* p = TitlePlateImage;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 65; ++x) {
      int want;
      if (y <= 3) {
        want = x <= 63 - y ? 7 : 8;
      } else if (y >= 25) {
        want = x <= 3 - (y - 25) ? 7 : 8;
      } else if (x <= 3) {
        want = 7;
      } else if (x >= 60) {
        want = 8;
      } else {
        want = At(p, x, y) == 14 ? 14 : 1;  // the face, lettering checked below
      }
      ASSERT_EQ(At(p, x, y), want) << x << "," << y;
    }
  }
}

TEST(ImagesTest, TitlePlateLettering) {
  const uint8_t* p = TitlePlateImage;
  // Yellow only on rows 7..22 between columns 8 and 55, reaching all four.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 65; ++x) {
      if (At(p, x, y) != 14) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  EXPECT_EQ(minX, 8);
  EXPECT_EQ(maxX, 55);
  EXPECT_EQ(minY, 7);
  EXPECT_EQ(maxY, 22);
  // Six letters: columns with yellow form six runs, one or two blank
  // columns apart.
  std::vector<std::pair<int, int>> runs;
  for (int x = 8; x <= 55; ++x) {
    bool any = false;
    for (int y = 7; y <= 22; ++y) any |= At(p, x, y) == 14;
    if (!any) continue;
    if (runs.empty() || runs.back().second != x - 1) {
      runs.push_back({x, x});
    } else {
      runs.back().second = x;
    }
  }
  ASSERT_EQ(runs.size(), 6u);
  for (size_t i = 1; i < runs.size(); ++i) {
    const int gap = runs[i].first - runs[i - 1].second - 1;
    EXPECT_TRUE(gap == 1 || gap == 2) << "gap before letter " << i;
  }
  // Each letter's top four and bottom four rows are solid bars: four equal
  // rows each.
  for (const auto& [left, right] : runs) {
    for (int y : {8, 9, 10, 20, 21, 22}) {
      const int base = y < 15 ? 7 : 19;
      for (int x = left; x <= right; ++x)
        EXPECT_EQ(At(p, x, y), At(p, x, base)) << x << "," << y;
    }
  }
}

TEST(ImagesTest, BlastFillsAnEllipseWithoutStructure) {
  const uint8_t* p = BlastImage;
  int quadrant[4] = {};
  int outsideEllipse = 0;
  for (int y = 0; y < 58; ++y) {
    for (int x = 0; x < 77; ++x) {
      if (At(p, x, y) == 0) continue;
      ASSERT_TRUE(x >= 3 && x <= 73 && y >= 2 && y <= 54) << x << "," << y;
      const double dx = (x - 38) / 36.0, dy = (y - 28) / 27.0;
      outsideEllipse += dx * dx + dy * dy > 1.0;
      ++quadrant[(x < 38 ? 0 : 1) + (y < 28 ? 0 : 2)];
    }
  }
  EXPECT_EQ(outsideEllipse, 0);
  for (int q : quadrant) EXPECT_NEAR(q, 1090 / 4, 40);
  // Rows and columns: no empty line through the middle of the cloud, and no
  // line much denser than the cloud around it.
  for (int y = 8; y <= 48; ++y) {
    int n = 0;
    for (int x = 0; x < 77; ++x) n += At(p, x, y) != 0;
    EXPECT_GT(n, 5) << "row " << y;
    EXPECT_LT(n, 45) << "row " << y;
  }
}

class ImagesOnScreen : public GameTest {};

TEST_F(ImagesOnScreen, XorDrawsShowTheirColoursAndUndo) {
  SetFillStyle(kSolidFill, 4);
  Bar(0, 0, 200, 200);
  SetFillStyle(kSolidFill, 1);
  Bar(100, 0, 200, 200);
  std::vector<uint8_t> before(PcVideoMemory(),
                              PcVideoMemory() + kScreenWidth * kScreenHeight);
  PutImage(20, 20, ChaserImage, kPutXor);
  EXPECT_EQ(Pixel(25, 25), 11) << "white on red shows light cyan";
  PutImage(120, 20, ChaserImage, kPutXor);
  EXPECT_EQ(Pixel(125, 25), 14) << "white on blue shows yellow";
  PutImage(40, 80, BlastImage, kPutXor);
  PutImage(40, 80, BlastImage, kPutXor);
  PutImage(20, 20, ChaserImage, kPutXor);
  PutImage(120, 20, ChaserImage, kPutXor);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), PcVideoMemory()));
}

}  // namespace
