#include "ui_recorder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ui_server_path.h"

UiRecorder::UiRecorder(const TempRoot &root, int id) : root_(root), record_("/var/log/ipc_" + std::to_string(id)) {
  std::string id_text = std::to_string(id);
  std::vector<const char *> argv = {UI_SERVER_LAUNCHER UI_SERVER_PATH, id_text.c_str(), nullptr};
  pid_ = fork();
  if (pid_ == 0) {
    execvp(argv[0], const_cast<char **>(argv.data()));
    _exit(127);
  }
  WaitFor([&] { return root_.Read("/var/log/ipc_ready").find(record_) != std::string::npos; });
}

UiRecorder::~UiRecorder() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::vector<std::string> UiRecorder::Messages() const { return root_.Lines(record_); }

std::vector<int> UiRecorder::Params(int msg) const {
  std::vector<int> out;
  for (const std::string &line : Messages()) {
    unsigned id = 0;
    int p1 = 0;
    if (sscanf(line.c_str(), "0x%x %d", &id, &p1) == 2 && static_cast<int>(id) == msg) out.push_back(p1);
  }
  return out;
}

bool UiRecorder::WaitCount(size_t count) const {
  return WaitFor([&] { return Messages().size() >= count; }, 3000);
}
