// Shadowed text, the raised panel, the patterned background, the smiley
// frame and the message boxes that save and restore the screen under them.
#include <cstdint>
#include <memory>
#include <new>

#include "assets/images.h"
#include "display/graph.h"
#include "widgets/widgets.h"

namespace {

// The screen under the open message box, and the size the last box asked
// for. Taken with new (std::nothrow) so that a refused buffer skips the box
// instead of ending the program.
std::unique_ptr<uint8_t[]> SaveUnder;
unsigned SaveSize = 0;

}  // namespace

void DrawShadowText(int x, int y, int shadow, int colour, int font, int size,
                    std::string_view text) {
  // Texts are at most 255 characters, as the game's strings are.
  if (text.size() > 255) text = text.substr(0, 255);
  SetTextStyle(font, kHorizDir, size);
  SetColor(kBlack);
  OutTextXY(x + 2 * shadow, y + shadow, text);
  SetColor(colour);
  OutTextXY(x, y, text);
}

void DrawPanel(int x1, int y1, int x2, int y2, int colour) {
  // The order matters: the flood fills of the two bevel halves are bounded
  // by the black outlines and the first pair of corner diagonals, and the
  // second pair of diagonals is drawn only after the fills.
  SetFillStyle(kSolidFill, colour);
  Bar(x1, y1, x2, y2);
  SetLineStyle(0, 0, 1);
  SetFillStyle(kSolidFill, kWhite);
  Bar(x1 - 5, y2, x2 + 5, y2 + 4);
  Bar(x2, y1 - 4, x2 + 4, y2);
  Bar(x1 - 5, y1 - 4, x2 + 5, y1);
  Bar(x1 - 5, y1 - 4, x1, y2);
  SetColor(kBlack);
  Rectangle(x1, y1, x2, y2);
  Rectangle(x1 - 5, y1 - 4, x2 + 5, y2 + 4);
  MoveTo(x1, y2);
  LineTo(x1 - 5, y2 + 4);
  MoveTo(x2 + 5, y1 - 4);
  LineTo(x2, y1);
  SetFillStyle(kSolidFill, kDarkGrey);
  FloodFill(x1 + 3, y2 + 3, kBlack);
  SetFillStyle(kSolidFill, kLightGrey);
  FloodFill(x1 - 2, y2 - 3, kBlack);
  MoveTo(x1, y1);
  LineTo(x1 - 5, y1 - 4);
  MoveTo(x2 + 5, y2 + 4);
  LineTo(x2, y2);
}

void FillBackground() {
  SetFillPattern(BackgroundPattern, kBlue);
  SetFillStyle(kUserFill, kBlue);
  Bar(0, 0, 650, 350);  // the part beyond the screen is cut away
}

void OpenMessageBox(int x1, int y1, int x2, int y2, int colour) {
  // One box at a time: a buffer still held from an unclosed box is given
  // back rather than lost.
  SaveUnder.reset();
  SaveSize = ImageSize(x1 - 5, y1 - 5, x2 + 5, y2 + 5);
  SaveUnder.reset(new (std::nothrow) uint8_t[SaveSize]);
  if (SaveUnder == nullptr) {
    // No memory for the save-under: the box is skipped so that nothing is
    // left on the screen that could not be taken away again.
    return;
  }
  GetImage(x1 - 5, y1 - 5, x2 + 5, y2 + 5, SaveUnder.get());
  DrawPanel(x1, y1, x2, y2, colour);
}

void CloseMessageBox(int x1, int y1) {
  if (SaveUnder == nullptr) return;
  PutImage(x1 - 5, y1 - 5, SaveUnder.get(), kPutCopy);
  SaveUnder.reset();
}

bool MessageBoxHeld() { return SaveUnder != nullptr; }

unsigned MessageBoxSaveSize() { return SaveSize; }

SaveUnderNote MessageBoxSaveUnder() {
  return {MessageBoxHeld(), MessageBoxSaveSize()};
}

void ResetMessageBox() {
  SaveUnder.reset();
  SaveSize = 0;
}

// ---- Smiley frame ----

void DrawSmileyFrame() {
  // OR mode: the black around each face leaves the background, and yellow
  // over blue shows white.
  for (int i = 1; i <= 14; ++i) PutImage(10 + 40 * i, 10, SmileyImage, kPutOr);
  for (int i = 0; i <= 10; ++i) PutImage(610, 10 + 31 * i, SmileyImage, kPutOr);
  for (int i = 1; i <= 14; ++i)
    PutImage(610 - 40 * i, 320, SmileyImage, kPutOr);
  for (int i = 1; i <= 11; ++i) PutImage(10, 351 - 31 * i, SmileyImage, kPutOr);
}
