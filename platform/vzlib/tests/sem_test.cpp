#include "vzlib.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The try-lock and unlock of the utility library are the semaphore library's.
TEST(VzSem, TrylockAndUnlockComeFromTheSemaphoreLibrary) {
  const int key = 0x5A700000 + (getpid() & 0xFFFFF);  // a key of this test's own
  EXPECT_EQ(vz_sem_trylock(key), 0);
  EXPECT_EQ(vz_sem_trylock(key), -1);  // held
  EXPECT_EQ(vz_sem_unlock(key), 0);
  EXPECT_EQ(vz_sem_trylock(key), 0);
  EXPECT_EQ(vz_sem_unlock(key), 0);
  EXPECT_EQ(vz_sem_remove(key), 0);
}
