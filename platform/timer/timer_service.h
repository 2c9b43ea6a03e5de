/* Timer service: timers armed by id on a monotonic clock; the owner's loop
 * takes the expired ones one at a time, runs each record's callback and
 * gives the record back. Thread-safe. Usable from C and C++. */
#ifndef PLATFORM_TIMER_TIMER_SERVICE_H
#define PLATFORM_TIMER_TIMER_SERVICE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TimerRecord TimerRecord;
typedef void (*timer_callback)(TimerRecord *record);

/* One expiry of a timer, owned by the caller of get_next_timeout_timer
 * until it is handed to free_timer. */
struct TimerRecord {
  int id;                  /* as set_timer returned it */
  int interval_ms;         /* as armed */
  int repeat;              /* non-zero: the timer was armed again */
  void *owner;             /* as given to timer_init */
  void *user;              /* as given to set_timer */
  timer_callback callback; /* null: the timer has none */
};

/* Names the owner of the timer list (handed out in each record); 0. */
int timer_init(void *owner);

/* Arms a timer that expires interval_ms from now (0 or more) and, when
 * repeat is non-zero, every interval_ms after that. Returns its id (1 or
 * more), or -1 for a negative interval or when no more timers fit. */
int set_timer(int interval_ms, int repeat, timer_callback callback, void *user);

/* Stops a timer; 0, or -1 when no armed timer has that id. */
int kill_timer(int id);

/* The earliest expired timer as a new record, or null when none has
 * expired. A one-shot timer is then disarmed; a repeating one armed for
 * its next period. `reserved` is 0. */
TimerRecord *get_next_timeout_timer(int reserved);

/* Gives back a record of get_next_timeout_timer; null is ignored. */
void free_timer(TimerRecord *record);

#ifdef __cplusplus
}
#endif

#endif
