// The game's fixed pictures and its background fill pattern, as picture
// buffers ready for PutImage (see display/graph.h for the layout).
#pragma once

#include <cstdint>

extern const uint8_t* const SmileyImage;      // 23 x 23
extern const uint8_t* const TitlePlateImage;  // 65 x 30
extern const uint8_t* const MineImage;        // 21 x 19
extern const uint8_t* const BlastImage;       // 77 x 58
extern const uint8_t* const ChaserImage;      // 11 x 11
extern const uint8_t BackgroundPattern[8];
