// The text console over the graphics screen that line input echoes on:
// 80 x 25 cells of 8 x 14 pixels, characters in light grey.
//
// Each character saves the cell it covers first, so a backspace can give the
// cell back exactly as it was (the field bar under the text included).
#include <cstdint>
#include <cstring>

#include "assets/fonts.h"
#include "display/graph.h"
#include "platform/platform.h"

namespace {

constexpr int kColumns = 80, kRows = 25;
constexpr int kCellWidth = 8, kCellHeight = 14;
constexpr int kGlyphTop = 3;  // the 8 x 8 glyph sits on rows 3..10 of a cell
constexpr uint8_t kEchoColour = kLightGrey;

struct ConsoleState {
  int column = 1, row = 1;  // cursor cell, 1-based
  bool pastEnd = false;     // a character went into the very last cell
  bool saved[kRows][kColumns] = {};
  uint8_t under[kRows][kColumns][kCellHeight * kCellWidth];
};
ConsoleState cs;

// A cell's top-left pixel.
int CellX(int column) { return (column - 1) * kCellWidth; }
int CellY(int row) { return (row - 1) * kCellHeight; }
const uint8_t* CellPixels(int column, int row, int line) {
  return PcVideoMemory() + (CellY(row) + line) * kScreenWidth + CellX(column);
}
// Writes into a row of cells: its rows, across the screen.
struct CellRowWrite : PcVideoWrite {
  explicit CellRowWrite(int row)
      : PcVideoWrite(CellY(row), CellY(row) + kCellHeight - 1) {}
};

}  // namespace

void ConsoleReset() {
  cs.column = 1;
  cs.row = 1;
  cs.pastEnd = false;
  std::memset(cs.saved, 0, sizeof cs.saved);
}

void ConsoleGotoCell(int column, int row) {
  cs.column = column < 1 ? 1 : (column > kColumns ? kColumns : column);
  cs.row = row < 1 ? 1 : (row > kRows ? kRows : row);
  cs.pastEnd = false;
}

// Only the glyph's own pixels are drawn: the field bar shows between them.
// After the last column the cursor goes on at the start of the next row; on
// the very last cell it stays (there is no scrolling), and a further
// character overwrites that cell.
void ConsolePutChar(uint8_t ch) {
  uint8_t* save = cs.under[cs.row - 1][cs.column - 1];
  for (int line = 0; line < kCellHeight; ++line) {
    std::memcpy(save + line * kCellWidth, CellPixels(cs.column, cs.row, line),
                kCellWidth);
  }
  cs.saved[cs.row - 1][cs.column - 1] = true;
  const uint8_t* glyph = BitmapGlyph(ch);
  CellRowWrite cells(cs.row);
  const int x = CellX(cs.column), y = CellY(cs.row) + kGlyphTop;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (glyph[r] & (0x80 >> c)) cells.Set(x + c, y + r, kEchoColour);
    }
  }
  if (cs.column < kColumns) {
    ++cs.column;
  } else if (cs.row < kRows) {
    cs.column = 1;
    ++cs.row;
  } else {
    cs.pastEnd = true;
  }
}

// The cursor steps back one cell (to the end of the row above from the
// first column) and that cell gets back what lay under its character.
void ConsoleBackspace() {
  if (cs.pastEnd) {
    cs.pastEnd = false;  // the cursor never left the last cell
  } else if (cs.column > 1) {
    --cs.column;
  } else if (cs.row > 1) {
    cs.column = kColumns;
    --cs.row;
  } else {
    return;
  }
  bool& saved = cs.saved[cs.row - 1][cs.column - 1];
  if (!saved) return;
  const uint8_t* from = cs.under[cs.row - 1][cs.column - 1];
  CellRowWrite cells(cs.row);
  for (int line = 0; line < kCellHeight; ++line) {
    cells.Put(CellX(cs.column), CellY(cs.row) + line, from + line * kCellWidth,
              kCellWidth);
  }
  saved = false;
}
