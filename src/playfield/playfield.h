// The playfield: painting a fresh screen with its mines, the marker and its
// trail, and the capture of an enclosed area.
#pragma once

// ---- Set-up and mines (setup.cpp) ----
void SetUpPlayfield(int left, int top, int right, int bottom);
void PlaceMines();

// ---- Marker and trail (marker.cpp) ----
void RunMarker();
void ResetMarker();
void AddTrailStart();
void AddTrailCorner();
void RedrawTrail(int colour);

// ---- Capture (capture.cpp) ----
void CaptureArea();
