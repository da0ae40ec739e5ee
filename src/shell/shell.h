// The program shell: start-up and the ways the program ends, the game loop
// with its key dispatch, the title menu and the menu arrow.
#pragma once

#include <cstdint>

// ---- Start-up and end (startup.cpp) ----
void StartUp();                      // the program's entry; never returns
[[noreturn]] void ExitProgram();     // fade out, pause, graphics off, status 0
[[noreturn]] void FarewellScreen();  // closing screen, waits for a key, exits

// ---- Game loop (gameloop.cpp) ----
enum class Direction { Up, Down, Right, Left };
[[noreturn]] void StartGame();
[[noreturn]] void GameLoop();
void TurnTo(Direction direction);
// TurnTo without the run: the reversal and corner rules, then the new
// step and stop coordinates.
void AimMarker(Direction direction);
// The wait every idle tick and every marker step begins with.
void StepWait();
// One pass of the game loop's key handling for a key already read into
// LastKey (extended keys already resolved to their scan code).
void DispatchKey(uint8_t code, bool extended);

// ---- Title menu (titlemenu.cpp) ----
[[noreturn]] void TitleMenu();
void TitleScreen();
void PlayTitleTune();
void DrawArrow(int x, int y, int colour, int direction);
void MenuUp();
void MenuDown();
