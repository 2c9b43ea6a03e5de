// The buffers a log line is made in.
#ifndef RUNTIME_LOG_LOG_BUFFERS_H
#define RUNTIME_LOG_LOG_BUFFERS_H

#include "log_text.h"

struct LogLineBuffers {
  char szPrefixed[VZ_LOG_LINE_SIZE];
  LogTextBuffers text;
  char szCaptured[VZ_LOG_LINE_SIZE + 16];
};

using LogLineWork = void (*)(LogLineBuffers *buf, void *ctx);

// Runs work with the process's one set of buffers, held under a lock, so that
// no logging thread carries them on its stack. A line made while this thread
// already holds them (an output that logs) gets a set of its own.
void with_log_buffers(LogLineWork work, void *ctx);

#endif
