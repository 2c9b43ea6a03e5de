#include "sysmon.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sys_monitor.h"
#include "temp_root.h"

namespace {

std::string StatusPath() { return "/var/run/sysmon/" + std::to_string(getpid()); }

bool HasLineStarting(const std::vector<std::string> &lines, const std::string &prefix) {
  for (const std::string &l : lines) {
    if (l.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace

TEST(SysMonitor, OperationsRecordAndPublishTheState) {
  TempRoot root;
  SysMonitor monitor(0);  // publish on every call
  SysMonitorOps *ops = monitor.ops();
  EXPECT_EQ(ops->register_process(ops, 321, 4), 0);
  EXPECT_EQ(ops->heartbeat(ops, "main", 1937), 0);
  EXPECT_EQ(ops->heartbeat(ops, "main", 1937), 0);
  EXPECT_EQ(ops->thread_heartbeat(ops, 2, "Run", 207), 0);
  EXPECT_EQ(ops->thread_heartbeat(ops, SYSMON_THREAD_MAX, "Run", 1), 0);  // ignored
  EXPECT_EQ(ops->thread_heartbeat(ops, -1, "Run", 1), 0);                 // ignored
  EXPECT_EQ(ops->check_thread(ops, "ipc", "ipc_handle", 171), 0);
  EXPECT_EQ(ops->request(ops), 0);
  EXPECT_EQ(ops->set_value(ops, 5), 0);
  EXPECT_EQ(ops->thread_heartbeat(ops, 0, "two words\n", 66), 0);

  SysMonitorState s = monitor.Snapshot();
  EXPECT_TRUE(s.registered);
  EXPECT_EQ(s.tid, 321);
  EXPECT_EQ(s.ipc_id, 4);
  EXPECT_STREQ(s.main.func, "main");
  EXPECT_EQ(s.main.count, 2u);
  EXPECT_EQ(s.threads[2].line, 207);
  EXPECT_GE(s.threads[2].at_ms, s.main.at_ms);
  EXPECT_EQ(s.threads[1].count, 0u);
  EXPECT_STREQ(s.check_name, "ipc");
  EXPECT_EQ(s.requests, 1u);
  EXPECT_EQ(s.value, 5);

  std::vector<std::string> lines = root.Lines(StatusPath());
  EXPECT_EQ(lines.at(0), "pid " + std::to_string(getpid()));
  EXPECT_TRUE(HasLineStarting(lines, "tid 321"));
  EXPECT_TRUE(HasLineStarting(lines, "ipc_id 4"));
  EXPECT_TRUE(HasLineStarting(lines, "heartbeat main 1937 at_ms "));
  EXPECT_TRUE(HasLineStarting(lines, "thread 2 Run 207 at_ms "));
  EXPECT_TRUE(HasLineStarting(lines, "thread 0 two_words_ 66 at_ms "));
  EXPECT_FALSE(HasLineStarting(lines, "thread 1 "));
  EXPECT_TRUE(HasLineStarting(lines, "check ipc ipc_handle 171 at_ms "));
  EXPECT_TRUE(HasLineStarting(lines, "requests 1"));
  EXPECT_TRUE(HasLineStarting(lines, "value 5"));
}

TEST(SysMonitor, StatusFileIsRewrittenAtMostOncePerInterval) {
  TempRoot root;
  SysMonitor monitor(300);
  SysMonitorOps *ops = monitor.ops();
  ops->register_process(ops, 11, 6);
  EXPECT_TRUE(HasLineStarting(root.Lines(StatusPath()), "ipc_id 6"));
  ops->heartbeat(ops, "main", 1937);  // within the interval: not yet shown
  EXPECT_FALSE(HasLineStarting(root.Lines(StatusPath()), "heartbeat"));
  EXPECT_TRUE(WaitFor([&] {
    ops->heartbeat(ops, "main", 1937);
    return HasLineStarting(root.Lines(StatusPath()), "heartbeat main 1937");
  }));
}

TEST(SysMonitor, ProcessTableIsOneAndIgnoresANullTable) {
  SysMonitorOps *ops = vzsysmonitor_get();
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(vzsysmonitor_get(), ops);
  EXPECT_EQ(ops->heartbeat(nullptr, "main", 1), 0);
  EXPECT_EQ(ops->register_process(nullptr, 1, 4), 0);
  EXPECT_EQ(ops->request(nullptr), 0);
  EXPECT_EQ(ops->set_value(nullptr, 1), 0);
  EXPECT_EQ(ops->check_thread(nullptr, "ipc", "ipc_handle", 1), 0);
  EXPECT_EQ(ops->thread_heartbeat(nullptr, 1, "Run", 1), 0);
}

TEST(SysMonitor, HeartbeatsFromManyThreadsAreAllCounted) {
  TempRoot root;
  SysMonitor monitor;
  SysMonitorOps *ops = monitor.ops();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([ops, t] {
      for (int i = 0; i < 2000; i++) {
        ops->thread_heartbeat(ops, t, "Run", i);
        ops->heartbeat(ops, "main", i);
      }
    });
  }
  for (auto &t : threads) t.join();
  SysMonitorState s = monitor.Snapshot();
  EXPECT_EQ(s.main.count, 16000u);
  for (int t = 0; t < 8; t++) {
    EXPECT_EQ(s.threads[t].count, 2000u);
    EXPECT_EQ(s.threads[t].line, 1999);
  }
}
