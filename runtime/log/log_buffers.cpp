#include "log_buffers.h"

#include <mutex>

namespace {

std::mutex g_buffersLock;
LogLineBuffers g_buffers;
thread_local bool t_holdsBuffers = false;

__attribute__((noinline)) void WithOwnBuffers(LogLineWork work, void *ctx) {
  LogLineBuffers own;
  work(&own, ctx);
}

}  // namespace

void with_log_buffers(LogLineWork work, void *ctx) {
  if (t_holdsBuffers) {
    WithOwnBuffers(work, ctx);
    return;
  }
  std::lock_guard<std::mutex> lock(g_buffersLock);
  t_holdsBuffers = true;
  work(&g_buffers, ctx);
  t_holdsBuffers = false;
}
