// The program shell, the top of the game: start-up, the game loop with its
// key dispatch, and the title menu. Nothing below it includes this header.
#pragma once

#include <cstdint>

// ---- Start-up (startup.cpp) ----
void StartUp();  // the program's entry; never returns
// Runs the game until it ends; returns its exit status. A player who left
// from outside the game (the window closed, a signal, the page's tab
// closed) keeps the run's best score: it is saved here, once the game has
// unwound.
int RunGame();
// The exit status after "Graphics error": no display could be opened, so
// nothing was played (EX_UNAVAILABLE of sysexits.h, a number no other way
// out of the program uses).
inline constexpr int kGraphicsErrorStatus = 69;

// ---- Game loop (gameloop.cpp) ----
[[noreturn]] void StartGame();
[[noreturn]] void GameLoop();
// One pass of the game loop's key handling for a key already read into
// LastKey (extended keys already resolved to their scan code).
void DispatchKey(uint8_t code, bool extended);

// ---- Title menu (titlemenu.cpp) ----
[[noreturn]] void TitleMenu();
void TitleScreen();
void PlayTitleTune();
