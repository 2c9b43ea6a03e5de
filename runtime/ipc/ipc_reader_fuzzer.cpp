// Feeds arbitrary bytes to the per-connection frame reader, as a peer that
// writes them and closes would. The first byte is the size of the pieces the
// rest is written in (0: all at once), each piece received before the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "ipc_frame_reader.h"

namespace {

// Touches every byte of the frame so that reads past it are caught.
void Inspect(const ipc_msg *msg, void *user) {
  if (msg->len < IPC_HEADER_SIZE || msg->len > IPC_FRAME_MAX) abort();
  unsigned sum = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(msg);
  for (int i = 0; i < msg->len; i++) sum += p[i];
  *static_cast<unsigned *>(user) += sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  size_t piece = data[0];
  data++;
  size--;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  // More than a frame and then some is never read; keep the writes from blocking.
  size_t n = size < 2 * IPC_FRAME_MAX ? size : 2 * IPC_FRAME_MAX;
  if (piece == 0) piece = n > 0 ? n : 1;
  IpcFrameReader reader(UniqueFd(sv[0]), IpcClock::now());
  IpcFrameReader::Step step = IpcFrameReader::Step::kWaiting;
  for (size_t at = 0; at < n && step == IpcFrameReader::Step::kWaiting; at += piece) {
    size_t len = n - at < piece ? n - at : piece;
    if (write(sv[1], data + at, len) < 0) abort();
    step = reader.Receive(IpcClock::now());
  }
  close(sv[1]);
  if (step == IpcFrameReader::Step::kWaiting) step = reader.Receive(IpcClock::now());
  if (step == IpcFrameReader::Step::kWaiting) abort();  // the peer closed: whole or dropped
  if (step == IpcFrameReader::Step::kWhole) {
    unsigned sum = 0;
    IpcFramePtr msg = reader.TakeFrame();
    Inspect(msg.get(), &sum);
  }
  return 0;
}
