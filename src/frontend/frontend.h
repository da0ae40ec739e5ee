// Front end and persistence: sign-in and options, speed calibration, the
// high-score table and its file. The game's flow stands above it and calls
// it; nothing here includes the flow.
#pragma once

#include <string_view>

// ---- Sign-in and options (signin.cpp) ----
void SignIn();
void ShowFieldError(int x, int y, std::string_view text);
// The number syntax of the sign-in fields, on the (at most two) characters
// taken from the line. Returns false when they are not a valid number.
bool ParseFieldNumber(std::string_view taken, int* lowByte);

// ---- Speed calibration (calibrate.cpp) ----
void CalibrateSpeed();
// SpeedFactor from a measured time in seconds (rounded 7.5 / T, 8 bits).
int SpeedFactorFor(double seconds);

// ---- High-score table (topscores.cpp) ----
void LoadTopScores();
void SaveTopScores();
void RecordTopScore();
void ShowTopScores();
