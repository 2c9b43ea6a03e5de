#include "wall_clock.h"

#include <cerrno>

extern "C" int platform_clock_gettimeofday(struct timeval *out) {
  if (!out) {
    errno = EINVAL;
    return -1;
  }
  return gettimeofday(out, nullptr);
}
