// The state behind the system-monitor table: registration, the last
// heartbeat of each loop, and the status file that shows them.
#ifndef PLATFORM_SYSMON_SYS_MONITOR_H
#define PLATFORM_SYSMON_SYS_MONITOR_H

#include <cstdint>
#include <mutex>
#include <string>

#include "sysmon.h"

struct SysMonitorBeat {
  char func[64] = "";
  int line = 0;
  int64_t at_ms = -1;  // monotonic; -1 = never
  uint32_t count = 0;
};

struct SysMonitorState {
  int tid = 0;
  int ipc_id = 0;
  bool registered = false;
  SysMonitorBeat main;
  SysMonitorBeat threads[SYSMON_THREAD_MAX];
  char check_name[32] = "";
  SysMonitorBeat check;
  uint32_t requests = 0;
  bool value_set = false;
  int value = 0;
};

// The operations of every monitor's table (sysmon_table.cpp).
extern const SysMonitorOps kSysMonitorOperations;

class SysMonitor {
 public:
  // The status file is rewritten at most once per write_interval_ms.
  explicit SysMonitor(int write_interval_ms = 1000);
  SysMonitor(const SysMonitor &) = delete;
  SysMonitor &operator=(const SysMonitor &) = delete;

  // The operation table that acts on this monitor.
  SysMonitorOps *ops() { return &table_.ops; }
  static SysMonitor *FromOps(SysMonitorOps *table);

  void Register(int tid, int ipc_id);
  void Heartbeat(const char *func, int line);
  void ThreadHeartbeat(int thread_index, const char *func, int line);
  void CheckThread(const char *name, const char *func, int line);
  void Request();
  void SetValue(int value);

  SysMonitorState Snapshot() const;
  // The status file's text for a state, at monotonic time now_ms.
  static std::string Format(const SysMonitorState &state, int64_t now_ms);

 private:
  struct Table {
    SysMonitorOps ops;
    SysMonitor *self;
  };

  static void Beat(SysMonitorBeat *beat, const char *func, int line, int64_t now_ms);
  // Called with lock_ held after a change; writes when the interval passed.
  void PublishLocked(std::unique_lock<std::mutex> *held);

  mutable std::mutex lock_;
  SysMonitorState state_;
  int64_t last_write_ms_ = -1;
  const int interval_ms_;
  std::mutex write_lock_;
  Table table_;
};

#endif
