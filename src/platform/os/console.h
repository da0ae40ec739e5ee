// The program's standard streams. Each system's implementation stands in
// its own file beside this one (console_posix.cpp, ...).
#pragma once

// Makes sure that what the program prints reaches the terminal it was
// started from, as it is (no line ends changed). A window program on
// Windows has no console of its own: it writes to its parent's when it has
// one and its output is not sent elsewhere already.
void PcAttachTerminal();

// While one of these lives, whatever anything in the process writes to
// stderr goes nowhere (libraries that print their troubles while a device
// opens); the stream is given back when it goes.
class PcQuietStderr {
 public:
  PcQuietStderr();
  ~PcQuietStderr();
  PcQuietStderr(const PcQuietStderr&) = delete;
  PcQuietStderr& operator=(const PcQuietStderr&) = delete;

 private:
  int saved_;
};
