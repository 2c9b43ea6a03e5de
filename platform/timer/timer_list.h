// The armed timers of a process, ordered by when they fall due.
#ifndef PLATFORM_TIMER_TIMER_LIST_H
#define PLATFORM_TIMER_TIMER_LIST_H

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "timer_service.h"

class TimerList {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, never going back
  static constexpr size_t kMaxTimers = 1024;

  TimerList();  // on the monotonic clock
  explicit TimerList(Clock now_ms);

  void SetOwner(void *owner);
  int Arm(int interval_ms, bool repeat, timer_callback callback, void *user);
  int Kill(int id);
  // A new record of the earliest expired timer, or null.
  TimerRecord *TakeExpired();
  size_t Armed() const;

 private:
  struct Timer {
    int64_t due_ms;
    int interval_ms;
    bool repeat;
    timer_callback callback;
    void *user;
  };

  int NextIdLocked();

  Clock now_ms_;
  mutable std::mutex lock_;
  std::map<int, Timer> timers_;
  void *owner_ = nullptr;
  int last_id_ = 0;
};

#endif
