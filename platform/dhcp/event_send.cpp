#include "event_send.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

#include "unique_fd.h"

bool SendEventDatagram(const char *host_path, const std::string &data) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (!host_path || strlen(host_path) >= sizeof addr.sun_path) return false;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", host_path);
  UniqueFd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.ok()) return false;
  ssize_t n;
  do {
    n = sendto(fd.get(), data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&addr),
               sizeof addr);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(data.size());
}
