// Hands a descriptor to stdio.
#ifndef PLATFORM_SEAM_FD_STREAM_H
#define PLATFORM_SEAM_FD_STREAM_H

#include <cstdio>

#include "unique_fd.h"

// The stream takes the descriptor over in one step: on failure it is closed
// here (errno kept), so no owner is left holding a number that stdio closes.
inline FILE *FdOpen(UniqueFd &&fd, const char *mode) {
  UniqueFd owned(fd.release());
  FILE *stream = fdopen(owned.get(), mode);
  if (stream) owned.release();
  return stream;
}

#endif
