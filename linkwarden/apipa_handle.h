// CApipaHandle: the link-local fallback address (169.254.1xx.y) on br0 and
// its thread, which probes the address, sets it and retries while another
// host holds it.
#ifndef LINKWARDEN_APIPA_HANDLE_H
#define LINKWARDEN_APIPA_HANDLE_H

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>

#include <mutex>

class CApipaHandle {
 public:
  static CApipaHandle *Instance();
  // Does nothing: the object and its thread last until the process ends.
  static void DestroyInstance();
  virtual ~CApipaHandle();

  // Re-reads 9/255, 9/256 and 5/16; starts the thread when switched on. 0.
  int UpdateApipaConfig();
  void TriggerApipa();
  // Disarms; an attempt under way is dropped. The address set stays.
  void StopApipa();
  // The retry countdown, once per work tick.
  void ApipaTick();
  // m_szIp from the octets: 0, or -1 when they build no address.
  int BuildApipaIp();
  // Sets and publishes m_szIp.
  void ApplyApipaIp();
  // The thread's loop; returns when the fallback is found switched off.
  void OnApipaRun();
  static void *apipa_thread(void *arg);

 private:
  CApipaHandle();
  CApipaHandle(const CApipaHandle &) = delete;
  CApipaHandle &operator=(const CApipaHandle &) = delete;

  int BuildLocked();
  void ApplyLocked();
  void AttemptPass();
  bool ShouldRun();

  static CApipaHandle *s_pInstance;

  int m_iTriggered;
  pthread_t m_thread;
  char m_szIp[48];
  char m_szIfName[64];
  uint8_t m_bApplied;
  uint8_t m_bEnabled;
  int m_iOctet3;
  int m_iOctet4;
  int m_iRetryCount;
  sem_t m_sem;

  // Guards the members above against the threads that arm, stop and run.
  std::mutex m_mutex;
  // Counts StopApipa calls and octet changes, so that a probe started
  // before one is dropped.
  unsigned m_uResets;
  bool m_bThreadRunning;
};

#endif
