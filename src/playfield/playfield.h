// The playfield: painting a fresh screen with its mines, the marker and its
// trail, and the capture of an enclosed area.
#pragma once

// ---- Set-up and mines (setup.cpp) ----
void SetUpPlayfield(int left, int top, int right, int bottom);
void PlaceMines();

// ---- Marker and trail (marker.cpp) ----
enum class Direction { Up, Down, Right, Left };
// A direction key during play: the turn, then the run.
void TurnTo(Direction direction);
// TurnTo without the run: the reversal and corner rules, then the new
// step and stop coordinates.
void AimMarker(Direction direction);
void RunMarker();
void ResetMarker();
void AddTrailStart();
void AddTrailCorner();
void RedrawTrail(int colour);

// ---- Capture (capture.cpp) ----
void CaptureArea();
