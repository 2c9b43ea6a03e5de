#include "upgrader_shm.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vzlog.h"

void *upgrader_shm_attach_id(int shmid) {
  struct shmid_ds ds;
  if (shmctl(shmid, IPC_STAT, &ds) == 0) {
    vz_log_info("Size of memory segment is %d\n", static_cast<int>(ds.shm_segsz));
    vz_log_info("Numbre of attaches %d\n", static_cast<int>(ds.shm_nattch));
  } else {
    vz_log_info("shmctl() call failed\n");
  }
  void *address = shmat(shmid, nullptr, 0);
  if (address == reinterpret_cast<void *>(-1)) {
    vz_log_info("shmat failed\n");
    return nullptr;
  }
  vz_log_info("Memory attached at %X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
  return address;
}

void *upgrader_shm_create(void) {
  int shmid = shmget(SHM_KEY_UPGRADER, 0, 0);
  if (shmid < 0) shmid = shmget(SHM_KEY_UPGRADER, UPGRADER_SHM_SIZE, IPC_CREAT | 0666);
  if (shmid < 0) return nullptr;
  return upgrader_shm_attach_id(shmid);
}

void upgrader_shm_destroy(void *address) {
  if (!address) return;
  int shmid = shmget(SHM_KEY_UPGRADER, 0, 0);
  if (shmid < 0) return;
  if (shmdt(address) != 0) {
    vz_log_err("detach the shared memory failed");
    return;
  }
  vz_log_info("detach the shared memory");
  if (shmctl(shmid, IPC_RMID, nullptr) != 0) vz_log_err("Failed to delete shared memory");
}

void upgrader_shm_set_state(void *segment, unsigned state) {
  memcpy(static_cast<unsigned char *>(segment) + 4, &state, sizeof state);
}

unsigned upgrader_shm_get_state(const void *segment) {
  unsigned state;
  memcpy(&state, static_cast<const unsigned char *>(segment) + 4, sizeof state);
  return state;
}

unsigned char *upgrader_shm_rom(void *segment) {
  return static_cast<unsigned char *>(segment) + UPGRADER_SHM_ROM_OFFSET;
}

void upgrader_shm_show_version(void) {
  printf("\nInit %s, Version %s, Build at %s %s\n", "libupgrader", LIBUPGRADER_VERSION, __DATE__, __TIME__);
}
