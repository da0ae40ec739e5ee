// The standard streams (console.h) on a POSIX system.
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/console.h"

// The terminal is there already.
void PcAttachTerminal() {}

PcQuietStderr::PcQuietStderr() : saved_(dup(STDERR_FILENO)) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

PcQuietStderr::~PcQuietStderr() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}
