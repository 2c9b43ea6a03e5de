#include <sys/ipc.h>
#include <sys/shm.h>

#include "upgrader_control.h"
#include "upgrader_shm.h"

void *attach_rom_shm(unsigned long *size) {
  int shmid = shmget(SHM_KEY_UPGRADER_ALT, 0, 0);
  if (shmid < 0) shmid = shmget(SHM_KEY_UPGRADER, 0, 0);
  if (shmid < 0) return nullptr;
  if (size) {
    struct shmid_ds ds;
    *size = shmctl(shmid, IPC_STAT, &ds) == 0 ? static_cast<unsigned long>(ds.shm_segsz) : 0;
  }
  return upgrader_shm_attach_id(shmid);
}
