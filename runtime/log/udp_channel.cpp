// The UDP log channel: formatted texts as datagrams to one IPv4 target.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "log_escape.h"
#include "log_state.h"

namespace {

struct UdpLogChannel {
  int iInited = 0;
  int iSocket = -1;
  int nPort = 0;
  char szIp[16] = {};
};

UdpLogChannel g_udp;

}  // namespace

void udp_channel_close() {
  if (g_udp.iSocket >= 0) close(g_udp.iSocket);
  g_udp.iSocket = -1;
}

extern "C" {

int vz_log_udp_init(const char *ip, int port) {
  if (!ip || port <= 0) return -1;
  // A socket closed by vz_log_deinit is opened again.
  if (g_udp.iInited && g_udp.iSocket >= 0) return 0;
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return -1;
  snprintf(g_udp.szIp, sizeof g_udp.szIp, "%s", ip);
  g_udp.nPort = port;
  g_udp.iSocket = sock;
  g_udp.iInited = 1;
  return 0;
}

int vz_log_udp_send(const char *text) {
  if (!text || !g_udp.szIp[0] || g_udp.nPort <= 0 || g_udp.iSocket < 0) return -1;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(g_udp.nPort));
  if (inet_pton(AF_INET, g_udp.szIp, &to.sin_addr) != 1) return -1;
  // A caller's text may come from outside: escaped as every log line is.
  size_t len = strlen(text);
  std::unique_ptr<char[]> escaped(new (std::nothrow) char[VZ_LOG_LINE_SIZE]);
  if (!escaped) return -1;
  const char *line = vz_log_escape(text, &len, escaped.get(), VZ_LOG_LINE_SIZE);
  size_t size = len + 1;
  ssize_t sent = sendto(g_udp.iSocket, line, size, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  return sent == static_cast<ssize_t>(size) ? static_cast<int>(sent) : -1;
}

void vz_log_udp_printf(const char *fmt, ...) {
  if (!g_udp.iInited || g_udp.iSocket < 0 || !fmt || !fmt[0]) return;
  va_list args;
  va_start(args, fmt);
  channel_printf([](const char *text, int) { vz_log_udp_send(text); }, fmt, args);
  va_end(args);
}

}  // extern "C"
