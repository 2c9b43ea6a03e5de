#include "semctrl.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_root.h"
#include "unique_fd.h"
#include "vzlog.h"

namespace {

// Keys of this test process only, far from the device's own keys.
int PrivateKey(int n) { return 0x5E000000 | ((getpid() & 0xFFFF) << 8) | n; }

// Value of the key's semaphore; -1 when the key has none.
int Value(int key) {
  int semid = semget(key, 1, 0);
  return semid < 0 ? -1 : semctl(semid, 0, GETVAL);
}

bool Exists(int key) { return semget(key, 1, 0) >= 0; }

// Runs fn in a child process and returns its exit status (or -1).
template <typename Fn>
int InChild(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int ExitCode(int result) { return result == 0 ? 0 : 1; }

class SemctrlTest : public ::testing::Test {
 protected:
  int Key(int n) {
    int key = PrivateKey(n);
    keys_.push_back(key);
    return key;
  }
  void TearDown() override {
    for (int key : keys_) vz_sem_remove(key);
  }

 private:
  std::vector<int> keys_;
};

TEST_F(SemctrlTest, TrylockCreatesAndTakesThenRefusesWhileHeld) {
  int key = Key(1);
  ASSERT_FALSE(Exists(key));
  EXPECT_EQ(vz_sem_trylock(key), 0);
  EXPECT_EQ(Value(key), 0);
  EXPECT_EQ(vz_sem_trylock(key), -1);
  EXPECT_EQ(Value(key), 0);
}

TEST_F(SemctrlTest, UnlockLeavesValueOneHoweverOftenCalled) {
  int key = Key(1);
  ASSERT_EQ(vz_sem_trylock(key), 0);
  EXPECT_EQ(vz_sem_unlock(key), 0);
  EXPECT_EQ(Value(key), 1);
  EXPECT_EQ(vz_sem_unlock(key), 0);
  EXPECT_EQ(Value(key), 1);
  EXPECT_EQ(vz_sem_trylock(key), 0);
  EXPECT_EQ(vz_sem_trylock(key), -1);
}

TEST_F(SemctrlTest, UnlockOfMissingKeyFailsAndCreatesNothing) {
  int key = Key(1);
  EXPECT_EQ(vz_sem_unlock(key), -1);
  EXPECT_FALSE(Exists(key));
}

TEST_F(SemctrlTest, GetCreatesFreeAndLeavesExistingValue) {
  int key = Key(1);
  EXPECT_EQ(vz_sem_get(key), 0);
  EXPECT_EQ(Value(key), 1);
  ASSERT_EQ(vz_sem_trylock(key), 0);
  EXPECT_EQ(vz_sem_get(key), 0);
  EXPECT_EQ(Value(key), 0);
}

TEST_F(SemctrlTest, HolderThatEndsLeavesKeyHeldUntilAnotherUnlocks) {
  int key = Key(1);
  ASSERT_EQ(InChild([key] { return ExitCode(vz_sem_lock(key)); }), 0);
  EXPECT_EQ(Value(key), 0);
  EXPECT_EQ(vz_sem_trylock(key), -1);
  EXPECT_EQ(vz_sem_unlock(key), 0);
  EXPECT_EQ(vz_sem_trylock(key), 0);
}

TEST_F(SemctrlTest, LockWaitsUntilAnotherProcessUnlocks) {
  int key = Key(1);
  ASSERT_EQ(vz_sem_trylock(key), 0);
  pid_t waiter = fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) _exit(ExitCode(vz_sem_lock(key)));

  // The waiter is blocked in the kernel on the held semaphore.
  ASSERT_TRUE(WaitFor([&] { return semctl(semget(key, 1, 0), 0, GETNCNT) == 1; }));
  int status = 0;
  EXPECT_EQ(waitpid(waiter, &status, WNOHANG), 0);
  EXPECT_EQ(vz_sem_unlock(key), 0);
  ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Value(key), 0);
}

TEST_F(SemctrlTest, LockEndsWithFailureWhenInterruptedOrRemoved) {
  int key = Key(1);
  ASSERT_EQ(vz_sem_trylock(key), 0);
  EXPECT_EQ(InChild([key] {
              struct sigaction sa = {};
              sa.sa_handler = [](int) {};
              sigaction(SIGALRM, &sa, nullptr);  // no SA_RESTART
              itimerval every_20ms = {{0, 20000}, {0, 20000}};
              setitimer(ITIMER_REAL, &every_20ms, nullptr);
              return vz_sem_lock(key) == -1 ? 0 : 1;
            }),
            0);

  pid_t waiter = fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) _exit(vz_sem_lock(key) == -1 ? 0 : 1);
  ASSERT_TRUE(WaitFor([&] { return semctl(semget(key, 1, 0), 0, GETNCNT) == 1; }));
  EXPECT_EQ(vz_sem_remove(key), 0);
  int status = 0;
  ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SemctrlTest, CreationRaceNeverResetsATakenSemaphore) {
  constexpr int kRounds = 20;
  constexpr int kRacers = 6;
  for (int round = 0; round < kRounds; round++) {
    int key = Key(10 + round);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    UniqueFd gate_read(gate[0]);
    UniqueFd gate_write(gate[1]);
    std::vector<pid_t> racers;
    for (int i = 0; i < kRacers; i++) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        gate_write.reset();
        char c;
        (void)!read(gate_read.get(), &c, 1);  // all start together at EOF
        _exit(ExitCode(vz_sem_trylock(key)));
      }
      racers.push_back(pid);
    }
    gate_write.reset();
    int winners = 0;
    for (pid_t pid : racers) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) winners++;
    }
    EXPECT_EQ(winners, 1) << "round " << round;
    EXPECT_EQ(Value(key), 0) << "round " << round;
  }
}

TEST_F(SemctrlTest, RemoveAndIntegerOperations) {
  int key = Key(1);
  EXPECT_EQ(vz_sem_remove(key), -1);
  ASSERT_EQ(vz_sem_get(key), 0);
  EXPECT_EQ(vz_sem_remove(key), 0);
  EXPECT_FALSE(Exists(key));
  EXPECT_EQ(vz_sem_set_timeout(5), -1);
  EXPECT_EQ(vz_sem_set_flags(0), -1);
}

TEST(SemctrlVersion, LogsBannerAtInfoLevel) {
  TempRoot root;
  vz_log_init("semtest", 6);
  semctrl_show_version();
  std::string log = root.Read("/var/log/messages");
  EXPECT_EQ(log.rfind("6 semtest pid", 0), 0u) << log;
  // The leading newline is escaped in the line; the final one stays.
  EXPECT_NE(log.find(": \\nInit semctrl, Version 1.0.0.3, Build at "), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\n\n") << log;
  vz_log_deinit();
}

}  // namespace
