// The supervision loop: one tick a second over the process table.
#ifndef TASKKEEPER_SUPERVISION_H
#define TASKKEEPER_SUPERVISION_H

#include <stdint.h>

#define SEM_KEY_BASE 0xB000
#define SEM_KEY_COUNT 97

#define FACTORY_TIMER_OFF (-1)
#define FACTORY_WINDOW_SECONDS 1800

// What the loop keeps between ticks besides the table.
typedef struct SupervisionState {
  uint8_t *TryLockCount; /* SEM_KEY_COUNT consecutive failed try-locks */
  int nFactoryTimer;     /* FACTORY_TIMER_OFF, 0 = reckon now, > 0 ticks to wait */
  int nStartUptime;
} SupervisionState;

// One tick at g_nTickCount, without its closing sleep; advances the count.
void SupervisionTick(SupervisionState *state);
// Ticks with a second's sleep and a heartbeat each, until the quit flag.
void RunSupervisionLoop(SupervisionState *state);

// The steps of a tick; count is the tick count at the tick's start.
void ExistencePass(uint32_t count);
void MemoryPass(uint32_t count);
void SemaphoreWatchdog(uint32_t count, uint8_t *TryLockCount);
void CheckFreeMemory(uint32_t count);
void ResourcePass(uint32_t count);
void StopRemoteSyslog(void);
void FactoryTimerTick(SupervisionState *state);

#endif
