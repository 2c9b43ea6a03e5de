// Forked children and programs run for the store's tests: start, wait,
// and run a program collecting its output.
#ifndef PLATFORM_CFG_TESTS_FORKED_CHILDREN_H
#define PLATFORM_CFG_TESTS_FORKED_CHILDREN_H

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

// Forks a child that runs fn and exits with its result; returns the pid.
inline pid_t StartChild(const std::function<int()> &fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  return pid;
}

// The child's exit status, or -1 when it did not exit normally.
inline int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunChild(const std::function<int()> &fn) { return WaitChild(StartChild(fn)); }

struct ToolResult {
  int status = -1;
  std::string out;
};

// Runs a command (program and arguments, found on PATH), collecting its
// standard output.
inline ToolResult RunProgram(const std::vector<std::string> &command) {
  int fds[2];
  ToolResult r;
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char *> argv;
    for (const std::string &a : command) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  r.status = WaitChild(pid);
  return r;
}

#endif
