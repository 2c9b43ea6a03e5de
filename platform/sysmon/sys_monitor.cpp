#include "sys_monitor.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <unistd.h>

#include "status_file.h"

namespace {

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Copies a caller's name as one word, so that each status line stays whole.
void CopyWord(char *dst, size_t size, const char *src) {
  if (!src || !src[0]) src = "-";
  size_t i = 0;
  for (; src[i] && i + 1 < size; i++) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    dst[i] = (c <= ' ' || c == 0x7f) ? '_' : static_cast<char>(c);
  }
  dst[i] = '\0';
}

void AppendF(std::string *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string *out, const char *fmt, ...) {
  char line[256];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  if (n <= 0) return;
  size_t len = static_cast<size_t>(n);
  out->append(line, len < sizeof line ? len : sizeof line - 1);
}

void AppendBeat(std::string *out, const char *what, const SysMonitorBeat &beat) {
  AppendF(out, "%s %s %d at_ms %lld count %lu\n", what, beat.func, beat.line,
          static_cast<long long>(beat.at_ms), static_cast<unsigned long>(beat.count));
}

}  // namespace

SysMonitor::SysMonitor(int write_interval_ms)
    : interval_ms_(write_interval_ms), table_{kSysMonitorOperations, this} {}

SysMonitor *SysMonitor::FromOps(SysMonitorOps *table) {
  // The table is the first member of Table, which names its monitor.
  return table ? reinterpret_cast<Table *>(table)->self : nullptr;
}

void SysMonitor::Beat(SysMonitorBeat *beat, const char *func, int line, int64_t now_ms) {
  CopyWord(beat->func, sizeof beat->func, func);
  beat->line = line;
  beat->at_ms = now_ms;
  beat->count++;
}

void SysMonitor::Register(int tid, int ipc_id) {
  std::unique_lock<std::mutex> lock(lock_);
  state_.tid = tid;
  state_.ipc_id = ipc_id;
  state_.registered = true;
  PublishLocked(&lock);
}

void SysMonitor::Heartbeat(const char *func, int line) {
  std::unique_lock<std::mutex> lock(lock_);
  Beat(&state_.main, func, line, MonotonicMs());
  PublishLocked(&lock);
}

void SysMonitor::ThreadHeartbeat(int thread_index, const char *func, int line) {
  if (thread_index < 0 || thread_index >= SYSMON_THREAD_MAX) return;
  std::unique_lock<std::mutex> lock(lock_);
  Beat(&state_.threads[thread_index], func, line, MonotonicMs());
  PublishLocked(&lock);
}

void SysMonitor::CheckThread(const char *name, const char *func, int line) {
  std::unique_lock<std::mutex> lock(lock_);
  CopyWord(state_.check_name, sizeof state_.check_name, name);
  Beat(&state_.check, func, line, MonotonicMs());
  PublishLocked(&lock);
}

void SysMonitor::Request() {
  std::unique_lock<std::mutex> lock(lock_);
  state_.requests++;
  PublishLocked(&lock);
}

void SysMonitor::SetValue(int value) {
  std::unique_lock<std::mutex> lock(lock_);
  state_.value = value;
  state_.value_set = true;
  PublishLocked(&lock);
}

SysMonitorState SysMonitor::Snapshot() const {
  std::lock_guard<std::mutex> lock(lock_);
  return state_;
}

std::string SysMonitor::Format(const SysMonitorState &state, int64_t now_ms) {
  std::string out;
  AppendF(&out, "pid %d\n", static_cast<int>(getpid()));
  if (state.registered) AppendF(&out, "tid %d\nipc_id %d\n", state.tid, state.ipc_id);
  AppendF(&out, "now_ms %lld\n", static_cast<long long>(now_ms));
  if (state.main.count) AppendBeat(&out, "heartbeat", state.main);
  for (int i = 0; i < SYSMON_THREAD_MAX; i++) {
    if (!state.threads[i].count) continue;
    char what[16];
    snprintf(what, sizeof what, "thread %d", i);
    AppendBeat(&out, what, state.threads[i]);
  }
  if (state.check.count) {
    char what[48];
    snprintf(what, sizeof what, "check %s", state.check_name);
    AppendBeat(&out, what, state.check);
  }
  AppendF(&out, "requests %lu\n", static_cast<unsigned long>(state.requests));
  if (state.value_set) AppendF(&out, "value %d\n", state.value);
  return out;
}

void SysMonitor::PublishLocked(std::unique_lock<std::mutex> *held) {
  if (!SysmonStatusFileEnabled()) return;
  int64_t now = MonotonicMs();
  if (last_write_ms_ >= 0 && now - last_write_ms_ < interval_ms_) return;
  last_write_ms_ = now;
  // The copy is on the heap: the state is large for a thread's stack.
  std::unique_ptr<SysMonitorState> copy(new (std::nothrow) SysMonitorState(state_));
  if (!copy) return;
  // The file is written outside the state lock, so heartbeats never wait on it.
  held->unlock();
  std::lock_guard<std::mutex> writing(write_lock_);
  SysmonWriteStatusFile(Format(*copy, now));
}
