// Stand-in of the Wi-Fi agent. Registers IPC id 70 and appends each frame it
// receives to /var/log/wifi_agent under the device root ("0x<id> <param1>
// <param2> from=<id> len=<n>", with " ssid=<ssid>" for a connect record; the
// key is never written). It answers as an agent would: at start a status
// report with an empty SSID (asking for the configured network), a connect
// with "connecting" (0) and then "connected" (2) for that SSID (only the
// latter when it is associated with that network already), a disconnect
// or cancel-save with "disconnected" (3), a scan request with a scan report.
// Tests drive it through the lines of /var/run/wifi_agent.ctl (each applied
// once, from id 70 to the daemon, id 4):
//   status <n> <ssid>        a status report
//   send <hex id> <hex data> any frame, e.g. a short report
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_root.h"
#include "ipc.h"

namespace {

constexpr int kReportStatus = 0x370001;
constexpr int kReportScan = 0x370002;
constexpr int kConnect = 0x380001;
constexpr int kDisconnect = 0x380002;
constexpr int kCancelSave = 0x380003;
constexpr int kStartScan = 0x380005;
constexpr const char *kLog = "/var/log/wifi_agent";
constexpr const char *kControl = "/var/run/wifi_agent.ctl";
constexpr const char *kScanText =
    "bssid / frequency / signal level / flags / ssid\n"
    "02:00:00:00:01:00\t2412\t-40\t[WPA2-PSK-CCMP][ESS]\tLabAP\n";

// The network it is associated with (reader thread only).
std::string g_connected;

// The agent's records: status 196 bytes, connect info 264 bytes.
struct Status {
  int32_t nStatus;
  char szReason[64];
  char szSsid[128];
};
struct ConnectInfo {
  char szKey[128];
  char szSsid[128];
  int32_t nNetworkId;
  int32_t nEncMode;
};

void SendStatus(int status, const char *ssid, const char *reason) {
  Status s;
  memset(&s, 0, sizeof s);
  s.nStatus = status;
  snprintf(s.szReason, sizeof s.szReason, "%s", reason);
  snprintf(s.szSsid, sizeof s.szSsid, "%s", ssid);
  ipc_send(IPC_ID_LINKWARDEN, kReportStatus, 0, 0, &s, sizeof s);
}

std::string SsidOf(const ipc_msg *msg, int len) {
  if (len < static_cast<int>(sizeof(ConnectInfo))) return "";
  const ConnectInfo *info = reinterpret_cast<const ConnectInfo *>(msg->data);
  return std::string(info->szSsid, strnlen(info->szSsid, sizeof info->szSsid));
}

void OnFrame(ipc_msg *msg, void *) {
  int len = msg->len - IPC_HEADER_SIZE;
  std::string ssid = SsidOf(msg, len);
  char line[256];
  snprintf(line, sizeof line, "0x%x %d %d from=%d len=%d%s%s", static_cast<unsigned>(msg->id),
           msg->param1, msg->param2, msg->from, len, ssid.empty() ? "" : " ssid=", ssid.c_str());
  devroot_append_line(kLog, line);
  switch (msg->id) {
    case kConnect:
      // Already associated with that network: it only says so again.
      if (ssid != g_connected) {
        SendStatus(0, ssid.c_str(), "connecting");
        usleep(200000);
      }
      g_connected = ssid;
      SendStatus(2, ssid.c_str(), "connected");
      break;
    case kDisconnect:
    case kCancelSave:
      if (ssid == g_connected) g_connected.clear();
      SendStatus(3, ssid.c_str(), "disconnected");
      break;
    case kStartScan:
      ipc_send(IPC_ID_LINKWARDEN, kReportScan, 0, 0, kScanText, static_cast<int>(strlen(kScanText) + 1));
      break;
    default:
      break;
  }
}

std::string FromHex(const char *hex) {
  std::string bytes;
  for (const char *p = hex; p[0] && p[1]; p += 2) {
    char pair[3] = {p[0], p[1], 0};
    bytes.push_back(static_cast<char>(strtoul(pair, nullptr, 16)));
  }
  return bytes;
}

void ApplyControl(char *line) {
  line[strcspn(line, "\r\n")] = '\0';
  char word[16] = {0};
  int used = 0;
  if (sscanf(line, "%15s %n", word, &used) != 1) return;
  const char *rest = line + used;
  if (strcmp(word, "status") == 0) {
    int status = 0, at = 0;
    if (sscanf(rest, "%d %n", &status, &at) >= 1) SendStatus(status, rest + at, "control");
  } else if (strcmp(word, "send") == 0) {
    char id[16] = {0};
    int at = 0;
    if (sscanf(rest, "%15s %n", id, &at) < 1) return;
    std::string data = FromHex(rest + at);
    ipc_send(IPC_ID_LINKWARDEN, static_cast<int>(strtoul(id, nullptr, 16)), 0, 0,
             data.empty() ? nullptr : data.data(), static_cast<int>(data.size()));
  }
  devroot_append_line(kLog, (std::string("control ") + line).c_str());
}

// Applies the control lines added since the last pass.
void FollowControl(long *done) {
  FILE *f = fopen(DevicePath(kControl), "re");
  if (!f) return;
  char line[8192];
  long n = 0;
  while (fgets(line, sizeof line, f)) {
    if (n++ >= *done) ApplyControl(line);
  }
  *done = n;
  fclose(f);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  ipc_register(IPC_ID_WPA);
  if (ipc_run(OnFrame, nullptr) != 0) return 1;
  char started[48];
  snprintf(started, sizeof started, "started %d", static_cast<int>(getpid()));
  devroot_append_line(kLog, started);
  SendStatus(3, "", "started");
  long done = 0;
  for (;;) {
    FollowControl(&done);
    usleep(50000);
  }
}
