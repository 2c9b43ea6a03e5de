#include "event_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "device_root.h"

namespace {

bool FillAddress(const std::string &path, sockaddr_un *addr) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The socket's folder: a real folder of ours that nobody else may enter.
bool PrivateFolder(const std::string &socket_path) {
  std::string dir = socket_path.substr(0, socket_path.rfind('/'));
  if (dir.empty() || devroot_make_parents(socket_path.c_str()) != 0) return false;
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return false;
  }
  return (st.st_mode & 077) == 0 || chmod(dir.c_str(), 0700) == 0;
}

}  // namespace

EventSocket::~EventSocket() {
  if (fd_.ok()) unlink(path_.c_str());
}

bool EventSocket::Bind(const std::string &host_path) {
  sockaddr_un addr;
  if (!FillAddress(host_path, &addr) || !PrivateFolder(host_path)) return false;
  UniqueFd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.ok()) return false;
  int on = 1;
  if (setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) return false;
  unlink(host_path.c_str());  // left by an earlier process of the same id
  if (bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) return false;
  fd_ = std::move(fd);
  path_ = host_path;
  return true;
}

ssize_t EventSocket::Receive(char *buf, size_t size) {
  iovec iov{buf, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = recvmsg(fd_.get(), &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) return 0;
  for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_CREDENTIALS) continue;
    ucred cred;
    memcpy(&cred, CMSG_DATA(c), sizeof cred);
    return cred.uid == geteuid() ? n : 0;
  }
  return 0;
}
