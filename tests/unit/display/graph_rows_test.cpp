// Every drawing notes the rows and columns it wrote: the window looks only
// there, so a pixel changed without its note would keep showing what it
// showed before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace {

class GraphRowsTest : public GraphTest {
 protected:
  // The rows where `draw` changed a pixel outside the columns it noted,
  // each with the first such column, "y:x" (empty: all noted).
  static std::string Unnoted(const std::function<void()>& draw) {
    uint64_t seen = 0;
    PcRowColumns written[kScreenHeight];
    PcTakeVideoRows(&seen, written);  // a watcher that has seen all so far
    std::vector<uint8_t> before = Snapshot();
    draw();
    PcTakeVideoRows(&seen, written);
    std::string missed;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const int i = y * kScreenWidth + x;
        if (before[i] != Vram()[i] &&
            (x < written[y].first || x > written[y].last)) {
          missed += std::to_string(y) + ":" + std::to_string(x) + " ";
          break;
        }
      }
    }
    return missed;
  }
};

TEST_F(GraphRowsTest, EveryDrawingNotesTheRowsItChanges) {
  static const uint8_t kPattern[8] = {0xAA, 0x55, 0xAA, 0x55,
                                      0x0F, 0xF0, 0x0F, 0xF0};
  std::vector<uint8_t> picture(ImageSize(0, 0, 29, 19));
  struct Case {
    const char* intent;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"pixel", [] { PutPixel(5, 300, 9); }},
      {"thin line", [] { Line(3, 10, 600, 200); }},
      {"steep thick line",
       [] {
         SetLineStyle(0, 0, 3);
         Line(100, 20, 103, 330);
       }},
      {"flat thick line",
       [] {
         SetLineStyle(0, 0, 3);
         Line(10, 40, 630, 41);
       }},
      {"line off the edges", [] { Line(-50, -20, 700, 400); }},
      {"line to",
       [] {
         MoveTo(10, 10);
         LineTo(300, 90);
       }},
      {"xor rectangle",
       [] {
         SetWriteMode(kXorPut);
         SetLineStyle(0, 0, 3);
         Rectangle(50, 60, 400, 200);
       }},
      {"rectangle", [] { Rectangle(20, 300, 500, 349); }},
      {"circle", [] { Circle(320, 175, 150); }},
      {"flat circle", [] { Circle(10, 5, 1); }},
      {"solid bar",
       [] {
         SetFillStyle(kSolidFill, 12);
         Bar(30, 40, 200, 90);
       }},
      {"patterned bar",
       [] { SetFillPattern(kPattern, 3), Bar(0, 0, 639, 20); }},
      {"flood fill",
       [] {
         SetColor(14);
         Rectangle(100, 100, 300, 250);
         SetFillStyle(kSolidFill, 2);
         FloodFill(150, 150, 14);
       }},
      {"clear viewport",
       [] {
         SetViewPort(10, 200, 300, 260, true);
         ClearViewPort();
       }},
      {"viewport drawing",
       [] {
         SetViewPort(0, 150, 639, 349, true);
         PutPixel(3, 3, 1);
         Line(0, 0, 50, 60);
       }},
      {"picture copy and xor",
       [&] {
         GetImage(0, 0, 29, 19, picture.data());
         PutImage(300, 310, picture.data(), kPutCopy);
         PutImage(10, 120, picture.data(), kPutXor);
       }},
      {"picture cut at the bottom",
       [&] {
         GetImage(0, 0, 29, 19, picture.data());
         PutImage(500, 340, picture.data(), kPutNot);
       }},
      {"bitmap text",
       [] {
         SetTextStyle(kDefaultFont, kHorizDir, 2);
         OutTextXY(20, 330, "TRAXEL");
       }},
      {"bitmap text upright",
       [] {
         SetTextStyle(kDefaultFont, kVertDir, 1);
         OutTextXY(600, 100, "up");
       }},
      {"stroked text",
       [] {
         SetTextStyle(kTriplexFont, kHorizDir, 4);
         OutTextXY(100, 30, "Begin");
       }},
      {"stroked text upright",
       [] {
         SetTextStyle(kGothicFont, kVertDir, 3);
         OutTextXY(400, 40, "Hi");
       }},
      {"console",
       [] {
         ConsoleGotoCell(79, 12);
         for (char c : std::string("abc")) ConsolePutChar(c);
         ConsoleBackspace();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intent);
    ASSERT_EQ(InitGraph(), 0);
    Scribble();
    SetColor(13);
    EXPECT_EQ(Unnoted(c.draw), "") << c.intent << ": rows changed, not noted";
  }
  // A new screen is all of it.
  Scribble();
  EXPECT_EQ(Unnoted([] { ASSERT_EQ(InitGraph(), 0); }), "");
}

// The rows flagged, as "first-last" runs of rows with the same columns,
// each followed by its columns, "first-last:left-right".
std::string Flagged(const PcRowColumns written[kScreenHeight]) {
  auto same = [&](int y, int z) {
    return written[y].first == written[z].first &&
           written[y].last == written[z].last;
  };
  std::string runs;
  for (int y = 0; y < kScreenHeight; ++y) {
    if (!written[y].Written() || (y > 0 && same(y, y - 1))) continue;
    int last = y;
    while (last + 1 < kScreenHeight && same(last + 1, y)) ++last;
    runs += std::to_string(y) + "-" + std::to_string(last) + ":" +
            std::to_string(written[y].first) + "-" +
            std::to_string(written[y].last) + " ";
  }
  return runs;
}

// What a watcher is told: where was written since its own last look,
// whoever else looked meanwhile; a row written on both sides of another's
// look comes whole.
TEST(VideoRows, EachWatcherHearsOfEveryRowWrittenSinceItsLastLook) {
  PcUseHeadless();
  uint64_t a = 0, b = 0;
  PcRowColumns written[kScreenHeight];
  PcTakeVideoRows(&a, written);
  EXPECT_EQ(Flagged(written), "0-349:0-639 ") << "a first look sees all";
  PcTakeVideoRows(&b, written);
  PcNoteVideoRows(-5, 2, 10, 20);
  PcNoteVideoRows(1, 1, 30, 40);  // joins the columns of the one above
  PcNoteVideoRows(348, 900, 630, 700);
  PcNoteVideoRows(200, 200, 700, 800);  // off the screen: nothing
  PcTakeVideoRows(&a, written);
  EXPECT_EQ(Flagged(written), "0-0:10-20 1-1:10-40 2-2:10-20 348-349:630-639 ");
  PcNoteVideoRows(100, 100, 5, 5);
  PcNoteVideoRows(2, 2, 600, 601);
  PcTakeVideoRows(&b, written);  // b has not looked since the first notes
  EXPECT_EQ(Flagged(written),
            "0-0:10-20 1-1:10-40 2-2:0-639 100-100:5-5 348-349:630-639 ");
  PcTakeVideoRows(&a, written);
  EXPECT_EQ(Flagged(written), "2-2:600-601 100-100:5-5 ");
  PcTakeVideoRows(&a, written);
  EXPECT_EQ(Flagged(written), "");
}

}  // namespace
