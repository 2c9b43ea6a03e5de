// The signal thread under a logging flood: the line and the exit status come
// every time, whichever thread the signal lands on and whatever it holds.
#include "signal_thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <sstream>
#include <string>

#include "temp_root.h"
#include "vzlog.h"

namespace {

constexpr int kFloodThreads = 3;
constexpr int kTrials = 20;
constexpr int kEndLimitMs = 5000;

SignalOutcome GoOnAfterUsr1(int sig) {
  return sig == SIGUSR1 ? SignalOutcome::kGoOn : SignalOutcome::kEndProgram;
}

constexpr SignalPlan kNamedPlan = {{SIGHUP, SIGUSR1, SIGTERM}, {SIGHUP, SIGUSR1, SIGTERM}, GoOnAfterUsr1};
constexpr SignalPlan kByNumberPlan = {{SIGHUP, SIGINT}, {SIGINT}, nullptr};

std::atomic<int> g_flooding{0};

void *Flood(void *) {
  vz_log_err("flood tid %d", static_cast<int>(syscall(SYS_gettid)));
  g_flooding++;
  for (unsigned i = 0;; i++) vz_log_err("flood line %u", i);
  return nullptr;
}

// A child whose only threads that can take a signal are busy in the logger.
class FloodedChild {
 public:
  explicit FloodedChild(const SignalPlan *plan) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) RunChild(plan, ready[1]);
    close(ready[1]);
    char byte;
    if (read(ready[0], &byte, 1) != 1) pid_ = -1;
    close(ready[0]);
  }
  ~FloodedChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void Send(int sig) const { kill(pid_, sig); }
  // The exit status, or -1 when it did not end in time.
  int WaitForEnd() {
    int status = 0;
    for (int waited = 0; waited < kEndLimitMs; waited++) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      usleep(1000);
    }
    return -1;
  }
  bool Alive() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  [[noreturn]] static void RunChild(const SignalPlan *plan, int ready_fd) {
    vz_log_init("sigtest", 7);
    if (StartSignalThread(plan) != 0) _exit(3);
    for (int i = 0; i < kFloodThreads; i++) {
      pthread_t thread;
      if (pthread_create(&thread, nullptr, Flood, nullptr) != 0) _exit(4);
    }
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    while (g_flooding.load() < kFloodThreads) usleep(100);
    if (write(ready_fd, "r", 1) != 1) _exit(5);
    for (;;) pause();
  }

  pid_t pid_ = -1;
  bool ended_ = false;
};

// The thread ids of the signal lines, and whether every one is a flood
// thread's (not the signal thread's).
struct SignalLines {
  std::vector<std::string> texts;
  bool tids_are_flooders = true;
};

SignalLines ReadSignalLines(const TempRoot &root) {
  std::set<std::string> flooders;
  std::vector<std::pair<std::string, std::string>> caught;
  std::istringstream log(root.Read("/var/log/messages"));
  for (std::string line; std::getline(log, line);) {
    size_t at = line.find("flood tid ");
    if (at != std::string::npos) flooders.insert(line.substr(at + 10));
    at = line.find("Catch a signal ");
    size_t tid = line.find(", thread id ");
    if (at == std::string::npos || tid == std::string::npos) continue;
    std::string id = line.substr(tid + 12);
    if (!id.empty() && id.back() == '.') id.pop_back();
    caught.emplace_back(line.substr(at, tid - at), id);
  }
  SignalLines lines;
  for (const auto &c : caught) {
    lines.texts.push_back(c.first);
    if (!flooders.count(c.second)) lines.tids_are_flooders = false;
  }
  return lines;
}

void PauseUs(long us) {
  timespec pause{0, us * 1000};
  nanosleep(&pause, nullptr);
}

struct EndingCase {
  const SignalPlan *plan;
  int sig;
  const char *line;
};

}  // namespace

TEST(SignalThread, AFatalSignalInsideTheLoggerIsLoggedAndEndsWithZeroEveryTime) {
  const EndingCase cases[] = {
      {&kNamedPlan, SIGHUP, "Catch a signal SIGHUP"},
      {&kNamedPlan, SIGTERM, "Catch a signal SIGTERM"},
      {&kByNumberPlan, SIGHUP, "Catch a signal 1"},
  };
  for (const EndingCase &c : cases) {
    for (int trial = 0; trial < kTrials; trial++) {
      TempRoot root;
      FloodedChild child(c.plan);
      ASSERT_TRUE(child.started());
      PauseUs((trial % 5) * 300);
      child.Send(c.sig);
      int status = child.WaitForEnd();
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << c.line << " trial " << trial << " status " << status << " (-1: hung)";
      SignalLines lines = ReadSignalLines(root);
      ASSERT_EQ(lines.texts, std::vector<std::string>{c.line}) << "trial " << trial;
      EXPECT_TRUE(lines.tids_are_flooders) << "trial " << trial;
    }
  }
}

TEST(SignalThread, AProgramThatGoesOnAfterASignalEndsOnTheNext) {
  for (int trial = 0; trial < kTrials; trial++) {
    TempRoot root;
    FloodedChild child(&kNamedPlan);
    ASSERT_TRUE(child.started());
    child.Send(SIGUSR1);
    ASSERT_TRUE(WaitFor([&] { return !ReadSignalLines(root).texts.empty(); })) << "trial " << trial;
    EXPECT_TRUE(child.Alive()) << "trial " << trial;
    child.Send(SIGTERM);
    int status = child.WaitForEnd();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "trial " << trial << " status " << status;
    SignalLines lines = ReadSignalLines(root);
    EXPECT_EQ(lines.texts, (std::vector<std::string>{"Catch a signal SIGUSR1", "Catch a signal SIGTERM"}));
    EXPECT_TRUE(lines.tids_are_flooders);
  }
}

TEST(SignalThread, NamesOfTheSignalsWithTextsOfTheirOwn) {
  EXPECT_STREQ(SignalName(SIGSEGV), "SIGSEGV");
  EXPECT_STREQ(SignalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(SignalName(SIGPIPE), nullptr);
  EXPECT_EQ(SignalName(0), nullptr);
}
