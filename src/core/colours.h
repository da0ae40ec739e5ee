// The colour roles of the playfield. The game keeps no map of the field:
// claimed and unclaimed ground, the trail and the mines are pixels of these
// colours, and every rule that reads the screen back asks for them by role.
#pragma once

#include "display/graph.h"

// Unclaimed ground: the red field a cut crosses and the meanies roam.
inline constexpr int kFieldColour = kRed;
// Claimed ground's boundary, the frame round the field and the margins the
// status bar is written on: blue.
inline constexpr int kBorderColour = kBlue;
// A finished trail step: white. The marker is XOR-drawn in the same white,
// so it shows yellow on blue and light cyan on red.
inline constexpr int kTrailColour = kWhite;
inline constexpr int kMarkerColour = kWhite;
// What a trail step draws over its segment once more, XOR, so that the
// segment is left white once the marker has moved on (4 ^ 15 ^ 11 ^ 15 = 15).
inline constexpr int kTrailStepColour = kLightCyan;
// A mine as it shows on red: its light green XOR the red is yellow.
inline constexpr int kMineColour = kYellow;
// The bonus round's bars, drawn XOR.
inline constexpr int kBarColour = kBrown;
