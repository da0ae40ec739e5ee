// The fixed pictures as they are drawn: each put on a clear screen and
// compared with its golden crop, and XOR puts that show the colour roles
// and take themselves off again.
#include "assets/images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/graph.h"
#include "graph_fixture.h"
#include "platform/platform.h"
#include "support/golden.h"

namespace {

class ImagesTest : public GraphTest {};

TEST_F(ImagesTest, PicturesDrawAsTheirGoldenCrops) {
  const struct {
    const char* name;
    const uint8_t* picture;
  } pictures[] = {
      {"chaser", ChaserImage},          {"mine", MineImage},
      {"smiley", SmileyImage},          {"blast", BlastImage},
      {"title_plate", TitlePlateImage},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    ClearViewPort();
    // Put where nothing clips it, on black: the crop is the picture itself
    // and a 1-pixel frame that must stay black.
    constexpr int kX = 100, kY = 60;
    PutImage(kX, kY, p.picture, kPutCopy);
    const int w = (p.picture[0] | p.picture[1] << 8) + 1;
    const int h = (p.picture[2] | p.picture[3] << 8) + 1;
    const GoldenCrop got = CropOf(kX - 1, kY - 1, kX + w, kY + h);
    const std::string path = std::string(TRAXEL_TEST_DATA) +
                             "/unit/display/golden/picture_" + p.name + ".pgm";
    if (UpdatingGolden()) {
      ASSERT_TRUE(WriteGoldenPgm(path, got));
      continue;
    }
    GoldenCrop want;
    ASSERT_TRUE(ReadGoldenPgm(path, &want)) << path << " is missing";
    EXPECT_EQ(want.w, got.w) << "width";
    EXPECT_EQ(want.h, got.h) << "height";
    EXPECT_EQ(GoldenDifferences(want, got), 0) << "pixels differ from " << path;
    const int inkInside = w * h - Count(0, kX, kY, kX + w - 1, kY + h - 1);
    EXPECT_EQ(kScreenWidth * kScreenHeight - Count(0), inkInside)
        << "nothing drawn outside the picture";
  }
}

TEST_F(ImagesTest, XorDrawsShowTheirColoursAndUndo) {
  SetFillStyle(kSolidFill, 4);
  Bar(0, 0, 200, 200);
  SetFillStyle(kSolidFill, 1);
  Bar(100, 0, 200, 200);
  const std::vector<uint8_t> before = Snapshot();
  PutImage(20, 20, ChaserImage, kPutXor);
  EXPECT_EQ(At(25, 25), 11) << "white on red shows light cyan";
  PutImage(120, 20, ChaserImage, kPutXor);
  EXPECT_EQ(At(125, 25), 14) << "white on blue shows yellow";
  PutImage(40, 80, MineImage, kPutXor);
  EXPECT_EQ(At(40 + 10, 80 + 1), 14) << "a mine's test point shows yellow";
  PutImage(40, 80, MineImage, kPutXor);
  PutImage(40, 80, BlastImage, kPutXor);
  PutImage(40, 80, BlastImage, kPutXor);
  PutImage(20, 20, ChaserImage, kPutXor);
  PutImage(120, 20, ChaserImage, kPutXor);
  EXPECT_TRUE(Snapshot() == before);
}

}  // namespace
