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
// Saves the table as leaving the game does (RecordTopScore first) and
// notes the best score as kept.
void SaveRecordedBestScore();
// The best score a way out owes the table: none until a game has begun in
// this run (the title and the demo owe nothing), then the run's best score
// unless it is saved already. ForgetGamesPlayed starts a run afresh.
void NoteGameBegun();
void ForgetGamesPlayed();
// Every way out the game does not see (a closed window, a signal, a lost
// display, the page closed) enters and saves what is owed, by the table's
// own rules, its lock and its merge; otherwise does nothing.
void SaveBestScoreOnLeaving();
