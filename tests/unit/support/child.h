// Runs a check in a child process of its own (for what must not touch the
// test's process: a private mount namespace, another user, a signal that
// ends the writer) and brings back what the child said.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// What `body`, run in a forked child, returned ("" when all was right),
// with "the child died (status N)" added when it did not end normally (an
// alarm it set, a crash).
inline std::string SaidByChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return "no child";
  }
  if (child == 0) {
    close(fds[0]);
    const std::string wrong = body();
    (void)!write(fds[1], wrong.data(), wrong.size());
    _exit(0);
  }
  close(fds[1]);
  std::string said;
  char chunk[512];
  for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;)
    said.append(chunk, static_cast<std::size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    said += "the child died (status " + std::to_string(status) + ")";
  return said;
}
