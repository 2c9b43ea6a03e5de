// Mutexes and thread ids of the utility library.
#include "vzlib.h"

#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {

void *vz_mutex_create(void) {
  auto *mutex = new (std::nothrow) pthread_mutex_t;
  if (!mutex) return nullptr;
  if (pthread_mutex_init(mutex, nullptr) != 0) {
    delete mutex;
    return nullptr;
  }
  return mutex;
}

int vz_mutex_lock(void *mutex) {
  if (!mutex) return -1;
  return pthread_mutex_lock(static_cast<pthread_mutex_t *>(mutex)) == 0 ? 0 : -1;
}

int vz_mutex_unlock(void *mutex) {
  if (!mutex) return -1;
  return pthread_mutex_unlock(static_cast<pthread_mutex_t *>(mutex)) == 0 ? 0 : -1;
}

int vz_mutex_destory(void *mutex) {
  if (!mutex) return -1;
  auto *m = static_cast<pthread_mutex_t *>(mutex);
  if (pthread_mutex_destroy(m) != 0) return -1;  // still held: keep it
  delete m;
  return 0;
}

int vz_thread_gettid(void) { return static_cast<int>(syscall(SYS_gettid)); }

}  // extern "C"
