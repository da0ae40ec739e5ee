// The line-input console: 8 x 14 cells placed by cell, echo in light grey,
// and backspace giving each cell back exactly as it was.
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace {

class ConsoleTest : public GraphTest {
 protected:
  // Whether any pixel of cell (column, row) differs from `before`.
  static bool CellChanged(int column, int row,
                          const std::vector<uint8_t>& before) {
    for (int y = (row - 1) * 14; y < row * 14; ++y) {
      for (int x = (column - 1) * 8; x < column * 8; ++x) {
        if (At(x, y) != before[y * kScreenWidth + x]) return true;
      }
    }
    return false;
  }
};

TEST_F(ConsoleTest, EchoLandsInTheCursorCellInLightGrey) {
  SetFillStyle(kSolidFill, 1);
  Bar(376, 70, 485, 83);   // the sign-in name field
  ConsoleGotoCell(48, 6);  // its top-left pixel is (376, 70)
  ConsolePutChar('H');
  ConsolePutChar('i');
  Box ink = Ink(7);
  EXPECT_GE(ink.x1, 376);
  EXPECT_LE(ink.x2, 376 + 16 - 1);
  EXPECT_GE(ink.y1, 70);
  EXPECT_LE(ink.y2, 70 + 14 - 1);
  // The second character is in the next cell, drawn like the 8 x 8 font.
  EXPECT_GT(Count(7, 384, 70, 391, 83), 0);
  EXPECT_EQ(Count(7) + Count(1) + Count(0), kScreenWidth * kScreenHeight);
  EXPECT_EQ(Count(1, 376, 70, 485, 83) + Count(7), 110 * 14);
}

TEST_F(ConsoleTest, BackspaceRestoresWhatLayUnder) {
  Scribble();
  SetFillStyle(kSolidFill, 1);
  Bar(376, 97, 395, 110);
  const auto before = Snapshot();
  ConsoleGotoCell(48, 8);
  for (char ch : std::string("Ab$_")) ConsolePutChar(static_cast<uint8_t>(ch));
  EXPECT_NE(Snapshot(), before);
  for (int i = 0; i < 4; ++i) ConsoleBackspace();
  EXPECT_EQ(Snapshot(), before);
  // Typing again after the backspaces lands where the first text began.
  ConsolePutChar('Z');
  EXPECT_TRUE(CellChanged(48, 8, before));
  EXPECT_FALSE(CellChanged(49, 8, before));
}

TEST_F(ConsoleTest, CursorWrapsAtTheRowEndBothWays) {
  Scribble();
  const auto before = Snapshot();
  ConsoleGotoCell(80, 3);
  ConsolePutChar('X');  // last cell of row 3
  ConsolePutChar('Y');  // first cell of row 4
  EXPECT_TRUE(CellChanged(80, 3, before));
  EXPECT_TRUE(CellChanged(1, 4, before));
  ConsoleBackspace();
  ConsoleBackspace();
  EXPECT_EQ(Snapshot(), before);
  // The very last cell: no scrolling, and backspace still takes it back.
  ConsoleGotoCell(80, 25);
  ConsolePutChar('E');
  EXPECT_TRUE(CellChanged(80, 25, before));
  ConsoleBackspace();
  EXPECT_EQ(Snapshot(), before);
  // Out-of-range cells are held to the grid.
  ConsoleGotoCell(0, 99);
  ConsolePutChar('Q');
  EXPECT_TRUE(CellChanged(1, 25, before));
}

}  // namespace
