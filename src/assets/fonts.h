// The font tables text is drawn with: our own 8 x 8 bitmap font, and the
// stroked fonts generated from the Hershey vector fonts at build time.
#pragma once

#include <cstdint>

// ---- 8 x 8 bitmap font ----
// Eight rows for a character code, top row first, bit 7 the leftmost pixel.
// Codes 32..126 have their own glyphs (baseline on row 6, descenders in
// row 7); every other code gives a hollow box.
const uint8_t* BitmapGlyph(uint8_t code);

// ---- Stroked fonts ----
// Coordinates are Hershey font units: x grows to the right from the glyph's
// centre line, y grows downwards; capitals stand from y = -12 to the
// baseline at y = 9.
constexpr int8_t kPenUp = -128;  // x of a point pair that lifts the pen

struct StrokedGlyph {
  int8_t left, right;  // advance: the glyph spans left .. right
  uint16_t first;      // index of its first point pair in the point table
  uint16_t count;      // point pairs, pen-ups included
};

struct StrokedFont {
  const StrokedGlyph* glyphs;  // 95 entries, for the codes 32..126
  const int8_t* points;        // x, y pairs; x == kPenUp lifts the pen
};

constexpr int kStrokedFirstCode = 32;
constexpr int kStrokedGlyphCount = 95;

extern const StrokedFont kTriplexStroked;    // rowmant
extern const StrokedFont kSmallStroked;      // rowmans
extern const StrokedFont kSansSerifStroked;  // futural
extern const StrokedFont kGothicStroked;     // gothiceng
