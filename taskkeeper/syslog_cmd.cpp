#include "syslog_cmd.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cfg.h"
#include "config_keys.h"
#include "ipv4_check.h"
#include "process_table.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

constexpr const char *kSyslogdCommand = "syslogd -S -O /tmp/Messages -s 200 -b5";
constexpr int kServerSize = 256;
constexpr int kServerFetchSize = 32;
constexpr size_t kCommandSize = 128;
constexpr size_t kHostLabelMax = 63;

bool IsPort(const char *text) {
  if (!*text || strlen(text) > 5) return false;
  for (const char *p = text; *p; p++) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
  }
  long port = strtol(text, nullptr, 10);
  return port >= 1 && port <= 65535;
}

// Labels of letters, digits and '-', not starting or ending with '-'; a
// name whose last label is all digits has to be an IPv4 address.
bool IsHostName(const char *text) {
  size_t len = strlen(text);
  if (len == 0 || len > 253) return false;
  const char *label = text;
  bool last_all_digits = false;
  while (true) {
    size_t n = strcspn(label, ".");
    if (n == 0 || n > kHostLabelMax || label[0] == '-' || label[n - 1] == '-') return false;
    last_all_digits = true;
    for (size_t i = 0; i < n; i++) {
      unsigned char c = static_cast<unsigned char>(label[i]);
      if (!isalnum(c) && c != '-') return false;
      if (!isdigit(c)) last_all_digits = false;
    }
    if (label[n] == '\0') break;
    label += n + 1;
  }
  return !last_all_digits || IsDottedIpv4(text);
}

bool IsBracketedIpv6(const char *text, size_t len) {
  if (len < 3 || text[0] != '[' || text[len - 1] != ']') return false;
  char inner[INET6_ADDRSTRLEN + 1];
  if (len - 2 >= sizeof inner) return false;
  memcpy(inner, text + 1, len - 2);
  inner[len - 2] = '\0';
  in6_addr addr;
  return inet_pton(AF_INET6, inner, &addr) == 1;
}

}  // namespace

int IsValidSyslogServer(const char *server) {
  if (!server || !server[0]) return 0;
  char host[kServerSize];
  if (snprintf(host, sizeof host, "%s", server) >= static_cast<int>(sizeof host)) return 0;
  char *port = nullptr;
  if (host[0] == '[') {
    char *close = strchr(host, ']');
    if (!close) return 0;
    if (close[1] == ':') {
      port = close + 2;
    } else if (close[1] != '\0') {
      return 0;
    }
    close[1] = '\0';
    if (port && !IsPort(port)) return 0;
    return IsBracketedIpv6(host, strlen(host)) ? 1 : 0;
  }
  char *colon = strchr(host, ':');
  if (colon) {
    *colon = '\0';
    port = colon + 1;
    if (!IsPort(port)) return 0;
  }
  return IsDottedIpv4(host) || IsHostName(host) ? 1 : 0;
}

int IsRemoteSyslogEnabled(void) {
  return cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, 0);
}

int GetSyslogServer(char *buf, int size) {
  char szSyslogServer[kServerSize] = {};
  cfg_get_string(CONFIG_SECTION_SYSTEM, CONFIG_KEY_SYSLOG_SERVER, szSyslogServer,
                 sizeof szSyslogServer, "");
  vz_log_err("szSyslogServer:%s", szSyslogServer);
  vz_strcpy_s(buf, size, szSyslogServer);
  return 0;
}

int BuildSyslogCmd(void) {
  char command[kCommandSize];
  snprintf(command, sizeof command, "%s", kSyslogdCommand);
  if (IsRemoteSyslogEnabled()) {
    char server[kServerFetchSize] = {};
    GetSyslogServer(server, sizeof server);
    char remote[kCommandSize];
    int n = snprintf(remote, sizeof remote, "%s -L -R %s", kSyslogdCommand, server);
    // The server goes into a shell line, and the whole command with its "&"
    // has to fit the row: anything else logs locally only.
    if (IsValidSyslogServer(server) && n + 1 < PROCESS_CMDLINE_SIZE) {
      snprintf(command, sizeof command, "%s", remote);
    } else {
      vz_log_err("syslog server \"%s\" refused, logging locally only", server);
    }
  }
  MonitorProcessInfo &row = processList[MONITOR_PROCESS_ID_SYSLOGD];
  row.bEnable = 1;
  vz_strcpy_s(row.szCmdLine, sizeof row.szCmdLine, command);
  vz_strcat_s(row.szCmdLine, sizeof row.szCmdLine, "&");
  return 0;
}
