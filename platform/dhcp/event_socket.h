// The engine's Unix datagram socket for the client's events, in a folder
// that only the engine's user may enter.
#ifndef PLATFORM_DHCP_EVENT_SOCKET_H
#define PLATFORM_DHCP_EVENT_SOCKET_H

#include <string>
#include <sys/types.h>

#include "unique_fd.h"

class EventSocket {
 public:
  EventSocket() = default;
  ~EventSocket();
  EventSocket(const EventSocket &) = delete;
  EventSocket &operator=(const EventSocket &) = delete;

  // Binds host_path (its folder is made mode 0700 and must be ours).
  bool Bind(const std::string &host_path);
  int fd() const { return fd_.get(); }
  const std::string &path() const { return path_; }

  // One datagram into buf: its length, 0 for one to drop (cut short, or
  // from another user), -1 when nothing could be read.
  ssize_t Receive(char *buf, size_t size);

 private:
  UniqueFd fd_;
  std::string path_;
};

#endif
