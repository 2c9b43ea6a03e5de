#include "log_buffers.h"

#include <memory>
#include <mutex>
#include <new>

namespace {

std::mutex g_buffersLock;
LogLineBuffers g_buffers;
thread_local bool t_holdsBuffers = false;

// On the heap, so that no thread's stack keeps a set resident; without
// memory the line is lost, as any line is that cannot be made.
void WithOwnBuffers(LogLineWork work, void *ctx) {
  std::unique_ptr<LogLineBuffers> own(new (std::nothrow) LogLineBuffers);
  if (own) work(own.get(), ctx);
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
