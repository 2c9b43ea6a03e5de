// Named two-state locks across processes on single System V semaphores.
#include "semctrl.h"

#include <sys/sem.h>

#include "sem_set.h"
#include "vzlog.h"

extern "C" {

int vz_sem_get(int key) { return sem_set_find_or_create(key) >= 0 ? 0 : -1; }

int vz_sem_lock(int key) {
  int semid = sem_set_find_or_create(key);
  return semid >= 0 ? sem_set_change(semid, -1, 0) : -1;
}

int vz_sem_trylock(int key) {
  int semid = sem_set_find_or_create(key);
  return semid >= 0 ? sem_set_change(semid, -1, IPC_NOWAIT) : -1;
}

int vz_sem_unlock(int key) {
  int semid = sem_set_find(key);
  if (semid < 0) return -1;
  // Take it if free, so the increment always ends at 1.
  sem_set_change(semid, -1, IPC_NOWAIT);
  return sem_set_change(semid, 1, 0);
}

int vz_sem_remove(int key) {
  int semid = sem_set_find(key);
  if (semid < 0) return -1;
  return semctl(semid, 0, IPC_RMID) == 0 ? 0 : -1;
}

int vz_sem_set_timeout(int value) {
  (void)value;
  return -1;
}

int vz_sem_set_flags(int value) {
  (void)value;
  return -1;
}

void semctrl_show_version(void) {
  vz_log_info("\nInit %s, Version %s, Build at %s %s\n", "semctrl", "1.0.0.3", __DATE__, __TIME__);
}

}  // extern "C"
