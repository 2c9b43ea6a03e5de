/*
 * Runs expired timers from a polling loop and keeps the message queue supplied with ticks until
 * the daemon is told to quit.
 */
#include "timer_handle.h"

#include <sys/prctl.h>
#include <unistd.h>

#include "ipc.h"
#include "message_handle.h"
#include "timer_service.h"

namespace {
constexpr useconds_t kTickUs = 100000;
}

CTimerHandle *CTimerHandle::s_pInstance = nullptr;

CTimerHandle *CTimerHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CTimerHandle();
  return s_pInstance;
}

void CTimerHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CTimerHandle::CTimerHandle() { timer_init(this); }

CTimerHandle::~CTimerHandle() {}

int CTimerHandle::StartTimer() {
  prctl(PR_SET_NAME, "StartTimer", 0, 0, 0);
  while (get_quitflag() == 0) {
    usleep(kTickUs);
    TimerRecord *record = get_next_timeout_timer(0);
    // The callback runs first and the record is released right after it. With three timers due at
    // once, the third runs about 200 ms after the first.
    if (record) {
      if (record->callback) record->callback(record);
      free_timer(record);
    }
    CMessageHandle::Instance()->PostMsg(LINKWARDEN_MSG_TIMER, 0, 0, nullptr, 0);
  }
  return get_quitflag();
}
