// What recording (replay_record.cpp), playback and verifying
// (replay_main.cpp) share: the exit statuses, names shown to the user, the
// replay file read whole, the table as a run finds it, the private
// directory a playback runs in and the names a recording must never take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"
#include "platform/replay.h"

// The exit statuses of the replay options.
inline constexpr int kReplayVerified = 0;     // as recorded
inline constexpr int kReplayDiffers = 1;      // another way, a check unmet
inline constexpr int kReplayRefused = 2;      // not a replay this program plays
inline constexpr int kReplayNotClean = 3;     // verified, with the test keys
inline constexpr int kReplayInterrupted = 4;  // a signal stopped the check
inline constexpr int kReplayIncomplete = 5;   // --record FILE not whole
inline constexpr int kReplayNotChecked = 6;   // no place here to play it back

// `path` named from the current directory.
std::string Absolute(const std::string& path);
// "12.345 s".
std::string Seconds(uint64_t micros);
// Text from outside (a file or player name) as it may reach the terminal:
// control bytes escaped.
std::string Shown(std::string_view text);

// Reads a replay file; false with a message for the user.
bool LoadReplay(const std::string& path, Replay* replay, std::string* why);

// The high-score table as the game would find it now in the current
// directory (the game's own test: the name exists).
struct TableFound {
  bool present = false;
  bool readable = false;
  std::string bytes;  // empty unless readable
};
TableFound ReadTable();

// A playback runs in a fresh private directory holding a copy of the table
// the recorded run found, so the game's reads and saves there are the
// recorded run's, and nothing outside it is written. Removed afterwards;
// screenshots taken meanwhile are copied to where the program started. The
// directory holds a lock for as long as its run lives, so a later run can
// tell one whose run was killed and clear it.
class PlayDirectory {
 public:
  bool Enter(const Replay& replay, std::string* why);
  void Leave();

 private:
  std::string path_, home_;
  PcOpenFile lock_;
};

// A replay FILE that would replace a file this run needs (the table, its
// lock, the script, the settings file, the program itself): what it is,
// else empty. `script` may be empty.
std::string TakenName(const std::string& file, const std::string& script);

// ---- Recording (replay_record.cpp) ----
// Opens the recordings: `path` (may be empty) and, for a window run, the
// last replay. False with a message when `path` cannot be written.
bool StartRecording(const std::string& path, bool window, std::string* why);
// Ends them with the run's end record. Returns `status`, or
// kReplayIncomplete when FILE could not be written to the end (said on
// stderr); the last replay's troubles are said but change no status.
int FinishRecording(int status);
