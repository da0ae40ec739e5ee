// The graphics surface: the classic BGI operations the game draws with,
// working on the platform's video memory (640 x 350, 16 colours).
//
// Drawing state (colour, write mode, line style, fill style, text style,
// viewport, current position) is global, as the game expects.
#pragma once

#include <cstdint>
#include <string_view>

// ---- Constants ----
// The 16 colours of the default EGA palette, by the numbers drawing takes.
enum EgaColour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};
enum WriteModeKind : int { kCopyPut = 0, kXorPut = 1 };
enum PutOp : int {
  kPutCopy = 0,
  kPutXor = 1,
  kPutOr = 2,
  kPutAnd = 3,
  kPutNot = 4
};
enum FillKind : int { kEmptyFill = 0, kSolidFill = 1, kUserFill = 12 };
enum FontKind : int {
  kDefaultFont = 0,  // 8 x 8 bitmap
  kTriplexFont = 1,
  kSmallFont = 2,
  kSansSerifFont = 3,
  kGothicFont = 4,
  kScriptFont = 5,  // not available: drawn in the 8 x 8 font at size 1
};
enum TextDirection : int { kHorizDir = 0, kVertDir = 1 };

// A palette record as GetDefaultPalette hands it out.
struct PaletteRecord {
  uint8_t size;       // 16
  int8_t colors[16];  // EGA hardware values
};

// ---- Start and end ----
// Opens the display in 640 x 350 x 16. Returns 0 on success, a negative
// error code when the display cannot be had.
int InitGraph();
void CloseGraph();
void RestoreCrtMode();
int GetMaxX();  // 639
int GetMaxY();  // 349

// ---- Viewport ----
// Coordinates of later drawing count from (x1, y1). Clipping is never
// applied to the viewport; drawing beyond the screen is always cut.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void ClearViewPort();  // the viewport area in colour 0, position to (0, 0)

// ---- Drawing state ----
void SetColor(int colour);
int GetColor();
void SetWriteMode(int mode);  // kCopyPut or kXorPut: Line, LineTo, Rectangle
void SetLineStyle(int style, unsigned pattern, int thickness);  // 3: thick
void SetFillStyle(int pattern, int colour);  // kSolidFill or kUserFill
void SetFillPattern(const uint8_t pattern[8], int colour);

// ---- Lines and shapes ----
void Line(int x1, int y1, int x2, int y2);
void MoveTo(int x, int y);
void LineTo(int x, int y);
void Rectangle(int x1, int y1, int x2, int y2);
void Circle(int x, int y, int radius);     // y radius = radius * 7750 / 10000
void Bar(int x1, int y1, int x2, int y2);  // inclusive, fill style, copy
void FloodFill(int x, int y, int border);

// ---- Pixels ----
int GetPixel(int x, int y);  // 0 off the screen
void PutPixel(int x, int y, int colour);

// ---- Pictures ----
// A picture buffer: 2 bytes width - 1, 2 bytes height - 1 (little endian),
// then width * height colour numbers row by row.
unsigned ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer);
void PutImage(int x, int y, const uint8_t* picture, int op);

// ---- Palette ----
void SetPalette(int index, int value);  // bit 6 ignored; >= 128 no change
void SetAllPalette(const PaletteRecord& palette);
PaletteRecord GetDefaultPalette();

// ---- Text ----
// Fonts other than 0..4 draw in the 8 x 8 font at size 1; sizes below 1 or
// above 10 count as 1 or 10; any direction but kVertDir is horizontal.
void SetTextStyle(int font, int direction, int size);
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);  // in the current style, pixels
struct TextSettings {
  int font, direction, size;  // as last requested with SetTextStyle
};
TextSettings GetTextSettings();

// ---- Text console for line input ----
// 80 x 25 cells of 8 x 14 pixels over the graphics screen; cells count from
// (1, 1) at the top left. Characters echo in colour 7.
void ConsoleGotoCell(int column, int row);
void ConsolePutChar(uint8_t ch);  // draws at the cursor, cursor moves right
void ConsoleBackspace();          // cursor left, that cell as it was before

// ---- Shared by the text renderer and the console ----
// Screen coordinates, not viewport ones.
void ViewPortOrigin(int* x, int* y);
// A 1-pixel line in `colour`, copy mode, cut at the screen edges.
void PlotScreenLine(int x1, int y1, int x2, int y2, int colour);
// Cursor to (1, 1), nothing saved: InitGraph calls it with a fresh screen.
void ConsoleReset();
