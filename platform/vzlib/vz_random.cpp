// Process-wide pseudo-random numbers of the utility library.
#include "vzlib.h"

#include <mutex>
#include <random>

namespace {

std::mutex g_rand_lock;
std::minstd_rand g_rand;  // default seed until vz_srand

}  // namespace

extern "C" {

void vz_srand(unsigned seed) {
  std::lock_guard<std::mutex> lock(g_rand_lock);
  g_rand.seed(seed);
}

int vz_rand(void) {
  std::lock_guard<std::mutex> lock(g_rand_lock);
  return static_cast<int>(g_rand() & 0x7fffffffu);
}

}  // extern "C"
