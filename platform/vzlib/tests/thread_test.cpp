#include "vzlib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(VzThread, MutexSerialisesThreads) {
  void *mutex = vz_mutex_create();
  ASSERT_NE(mutex, nullptr);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; i++) {
        ASSERT_EQ(vz_mutex_lock(mutex), 0);
        counter++;
        ASSERT_EQ(vz_mutex_unlock(mutex), 0);
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(vz_mutex_destory(mutex), 0);
  EXPECT_EQ(vz_mutex_lock(nullptr), -1);
  EXPECT_EQ(vz_mutex_unlock(nullptr), -1);
  EXPECT_EQ(vz_mutex_destory(nullptr), -1);
}

TEST(VzThread, GettidIsTheKernelThreadId) {
  EXPECT_EQ(vz_thread_gettid(), getpid());  // the main thread
  int main_tid = vz_thread_gettid();
  int other = 0, kernel = 0;
  std::thread([&] {
    other = vz_thread_gettid();
    kernel = static_cast<int>(syscall(SYS_gettid));
  }).join();
  EXPECT_EQ(other, kernel);
  EXPECT_NE(other, main_tid);
}

TEST(VzRandom, SeededSequenceRepeatsAndStaysNonNegative) {
  vz_srand(1234);
  std::vector<int> first;
  for (int i = 0; i < 8; i++) first.push_back(vz_rand());
  vz_srand(1234);
  for (int i = 0; i < 8; i++) EXPECT_EQ(vz_rand(), first[i]);
  vz_srand(1235);
  EXPECT_NE(vz_rand(), first[0]);
  for (int i = 0; i < 1000; i++) EXPECT_GE(vz_rand(), 0);
  char trace[12];
  snprintf(trace, sizeof trace, "%010d", vz_rand());
  EXPECT_EQ(strlen(trace), 10u);
}
