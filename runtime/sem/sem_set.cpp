#include "sem_set.h"

#include <sys/sem.h>

#include <cerrno>
#include <ctime>

namespace {

union SemArg {
  int val;
  semid_ds *buf;
  unsigned short *array;
};

constexpr int kInitWaitSteps = 1000;
constexpr long kInitWaitStepNs = 1000000;  // 1 ms

// A set another process created is usable once its creator set the value:
// the value is no longer 0, or an operation has run on it since.
bool IsInitialised(int semid) {
  semid_ds ds = {};
  SemArg arg;
  arg.buf = &ds;
  if (semctl(semid, 0, IPC_STAT, arg) != 0) return false;
  if (ds.sem_otime != 0) return true;
  return semctl(semid, 0, GETVAL) > 0;
}

int WaitInitialised(int semid) {
  timespec step = {0, kInitWaitStepNs};
  for (int i = 0; i < kInitWaitSteps; i++) {
    if (IsInitialised(semid)) return semid;
    nanosleep(&step, nullptr);
  }
  return IsInitialised(semid) ? semid : -1;
}

int CreateFree(int key) {
  int semid = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
  if (semid < 0) return -1;
  SemArg arg;
  arg.val = 1;
  if (semctl(semid, 0, SETVAL, arg) != 0) {
    semctl(semid, 0, IPC_RMID);
    return -1;
  }
  return semid;
}

}  // namespace

int sem_set_find(int key) { return semget(key, 1, 0); }

int sem_set_find_or_create(int key) {
  int semid = sem_set_find(key);
  if (semid >= 0) return WaitInitialised(semid);
  if (errno != ENOENT) return -1;
  semid = CreateFree(key);
  if (semid >= 0) return semid;
  // Another process created it first: only the creator sets the value.
  if (errno != EEXIST) return -1;
  semid = sem_set_find(key);
  return semid >= 0 ? WaitInitialised(semid) : -1;
}

int sem_set_change(int semid, int delta, int flags) {
  sembuf op = {};
  op.sem_num = 0;
  op.sem_op = static_cast<short>(delta);
  op.sem_flg = static_cast<short>(flags);
  return semop(semid, &op, 1) == 0 ? 0 : -1;
}
