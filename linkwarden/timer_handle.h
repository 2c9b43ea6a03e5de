// CTimerHandle: owner of the timer service's list and the daemon's timer
// loop, which runs on the main thread.
#ifndef LINKWARDEN_TIMER_HANDLE_H
#define LINKWARDEN_TIMER_HANDLE_H

class CTimerHandle {
 public:
  static CTimerHandle *Instance();
  static void DestroyInstance();
  virtual ~CTimerHandle();

  // Every 100 ms runs at most one expired timer and posts a tick to the
  // queue, until the quit flag is set; returns the flag.
  int StartTimer();

 private:
  CTimerHandle();
  CTimerHandle(const CTimerHandle &) = delete;
  CTimerHandle &operator=(const CTimerHandle &) = delete;

  static CTimerHandle *s_pInstance;
};

#endif
