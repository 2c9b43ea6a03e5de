/*
 * Collects one length-prefixed frame without blocking: first the length word, then the rest into a
 * buffer of exactly that size. The counter have_ spans both phases, so Receive can return when no
 * bytes are waiting and go on from there at the next call. A closed peer, a failed receive or
 * Expire ends in Drop, which closes the connection and frees the buffer.
 */
#include "ipc_frame_reader.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include "vzlog.h"

IpcFrameReader::Step IpcFrameReader::Receive(IpcClock::time_point now) {
  while (conn_.ok()) {
    char *dst;
    size_t room;
    // A 23-byte frame asks for 4 bytes, then for 19 at offset 4, so a request never reaches beyond
    // the frame.
    if (have_ < sizeof len_word_) {
      dst = reinterpret_cast<char *>(&len_word_) + have_;
      room = sizeof len_word_ - have_;
    } else {
      dst = reinterpret_cast<char *>(frame_.get()) + have_;
      room = static_cast<size_t>(len_word_) - have_;
    }
    ssize_t n = recv(conn_.get(), dst, room, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::kWaiting;
    if (n <= 0) {
      last_ = n < 0 ? -1 : 0;
      return Drop();
    }
    if (have_ == 0) deadline_ = now + kIpcFrameDeadline;
    have_ += static_cast<size_t>(n);
    if (have_ < sizeof len_word_) continue;
    if (have_ == sizeof len_word_ && !LengthWordTaken()) return Step::kDropped;
    if (have_ == static_cast<size_t>(len_word_)) {
      conn_.reset();
      return Step::kWhole;
    }
  }
  return Step::kDropped;
}

IpcFrameReader::Step IpcFrameReader::Expire() {
  last_ = -1;
  return Drop();
}

bool IpcFrameReader::LengthWordTaken() {
  // Frames shorter than the header would leave fields unset for the handler.
  if (len_word_ < IPC_HEADER_SIZE || len_word_ > IPC_FRAME_MAX) {
    conn_.reset();
    vz_log_err("msg len failed: msg_len = %d", len_word_);
    return false;
  }
  frame_.reset(static_cast<ipc_msg *>(malloc(static_cast<size_t>(len_word_))));
  if (!frame_) {
    conn_.reset();
    vz_log_err("mem msg buffer failed.");
    return false;
  }
  // The word was received into len_word_, so the buffer's first field is still unset.
  frame_->len = len_word_;
  return true;
}

IpcFrameReader::Step IpcFrameReader::Drop() {
  conn_.reset();
  frame_.reset();
  // The log lines report the bytes got, else the last receive's result.
  if (have_ < sizeof len_word_) {
    vz_log_err("read len failed: read_len = %d", have_ > 0 ? static_cast<int>(have_) : last_);
  } else {
    // With 9 bytes got of a 40-byte frame, the log shows 36 and 5.
    int body = static_cast<int>(have_ - sizeof len_word_);
    vz_log_err("msg_len != read_len: msg_len = %d, read_len = %d", len_word_ - 4,
               body > 0 ? body : last_);
  }
  return Step::kDropped;
}
