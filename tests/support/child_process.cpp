#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fd_io.h"
#include "unique_fd.h"

std::string RunInChild(const std::function<std::string()> &body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  UniqueFd reader(fds[0]);
  UniqueFd writer(fds[1]);
  pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    reader.reset();
    WriteFully(writer.get(), body());
    _exit(0);
  }
  writer.reset();
  std::string failure;
  char buf[512];
  for (ssize_t n; (n = read(reader.get(), buf, sizeof buf)) > 0;) {
    failure.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure += " (child ended abnormally, status " + std::to_string(status) + ")";
  }
  return failure;
}
