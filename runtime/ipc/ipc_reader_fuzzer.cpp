// Feeds arbitrary bytes to the per-connection frame reader, as a peer that
// writes them and closes would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "ipc_frame_reader.h"

namespace {

// Touches every byte of the frame so that reads past it are caught.
void Inspect(ipc_msg *msg, void *user) {
  if (msg->len < IPC_HEADER_SIZE || msg->len > IPC_FRAME_MAX) abort();
  unsigned sum = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(msg);
  for (int i = 0; i < msg->len; i++) sum += p[i];
  *static_cast<unsigned *>(user) += sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  // More than a frame and then some is never read; keep the write from blocking.
  size_t n = size < 2 * IPC_FRAME_MAX ? size : 2 * IPC_FRAME_MAX;
  if (n > 0 && write(sv[1], data, n) < 0) abort();
  close(sv[1]);
  unsigned sum = 0;
  ipc_read_frame(UniqueFd(sv[0]), Inspect, &sum);
  return 0;
}
