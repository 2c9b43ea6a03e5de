// The process's timer service over one timer list.
#include "timer_service.h"

#include "timer_list.h"

namespace {

TimerList &Timers() {
  static TimerList *list = new TimerList();  // lives as long as the process
  return *list;
}

}  // namespace

extern "C" {

int timer_init(void *owner) {
  Timers().SetOwner(owner);
  return 0;
}

int set_timer(int interval_ms, int repeat, timer_callback callback, void *user) {
  return Timers().Arm(interval_ms, repeat != 0, callback, user);
}

int kill_timer(int id) { return Timers().Kill(id); }

TimerRecord *get_next_timeout_timer(int reserved) {
  (void)reserved;
  return Timers().TakeExpired();
}

void free_timer(TimerRecord *record) { delete record; }

}  // extern "C"
