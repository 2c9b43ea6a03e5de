#include "timer_list.h"

#include <chrono>
#include <climits>
#include <new>
#include <utility>

namespace {

int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TimerList::TimerList() : TimerList(MonotonicMs) {}

TimerList::TimerList(Clock now_ms) : now_ms_(std::move(now_ms)) {}

void TimerList::SetOwner(void *owner) {
  std::lock_guard<std::mutex> lock(lock_);
  owner_ = owner;
}

int TimerList::NextIdLocked() {
  for (;;) {
    last_id_ = last_id_ == INT_MAX ? 1 : last_id_ + 1;
    if (!timers_.count(last_id_)) return last_id_;
  }
}

int TimerList::Arm(int interval_ms, bool repeat, timer_callback callback, void *user) {
  if (interval_ms < 0 || (repeat && interval_ms == 0)) return -1;
  std::lock_guard<std::mutex> lock(lock_);
  if (timers_.size() >= kMaxTimers) return -1;
  int id = NextIdLocked();
  timers_[id] = Timer{now_ms_() + interval_ms, interval_ms, repeat, callback, user};
  return id;
}

int TimerList::Kill(int id) {
  std::lock_guard<std::mutex> lock(lock_);
  return timers_.erase(id) ? 0 : -1;
}

TimerRecord *TimerList::TakeExpired() {
  std::lock_guard<std::mutex> lock(lock_);
  int64_t now = now_ms_();
  auto earliest = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.due_ms > now) continue;
    if (earliest == timers_.end() || it->second.due_ms < earliest->second.due_ms) earliest = it;
  }
  if (earliest == timers_.end()) return nullptr;
  auto *record = new (std::nothrow) TimerRecord;
  if (!record) return nullptr;  // the timer stays armed for the next look
  const Timer &t = earliest->second;
  *record = TimerRecord{earliest->first, t.interval_ms, t.repeat ? 1 : 0, owner_, t.user,
                        t.callback};
  if (t.repeat) {
    // Periods missed while nobody looked are skipped, not run in a burst.
    int64_t next = t.due_ms + t.interval_ms;
    earliest->second.due_ms = next > now ? next : now + t.interval_ms;
  } else {
    timers_.erase(earliest);
  }
  return record;
}

size_t TimerList::Armed() const {
  std::lock_guard<std::mutex> lock(lock_);
  return timers_.size();
}
