// Records exchanged with the Wi-Fi agent (IPC id 70) and forwarded to the
// panel, and the reading of the agent's reports: bounded by the bytes that
// arrived, texts terminated within their fields, SSID escapes decoded.
#ifndef LINKWARDEN_WPA_RECORDS_H
#define LINKWARDEN_WPA_RECORDS_H

#include <cstddef>
#include <cstdint>

// nStatus of WpaStatus: the agent's Wi-Fi state. Other values are forwarded
// and held but cause no action.
constexpr int32_t kWpaStateObtaining = 0;
constexpr int32_t kWpaStateConnected = 2;
constexpr int32_t kWpaStateDisconnected = 3;

// Data of MSG_WPA2N_REPORT_STATUS and MSG_N2P_REPORT_STATUS.
struct WpaStatus {
  int32_t nStatus;
  char szReason[64];  // logged, never stored
  char szSsid[128];   // the agent's escapes are decoded before any use
};

// Data of MSG_N2WPA_CONNECT_AP, MSG_N2WPA_DISCONNECT and MSG_N2WPA_CANCEL_SAVE.
struct WpaConnectInfo {
  char szKey[128];     // 5/12
  char szSsid[128];    // 5/13
  int32_t nNetworkId;  // -1 in a connect request, else 5/11
  int32_t nEncMode;    // 5/10
};

static_assert(sizeof(WpaStatus) == 196, "WpaStatus is the agent's 196-byte record");
static_assert(offsetof(WpaStatus, szReason) == 4 && offsetof(WpaStatus, szSsid) == 68,
              "WpaStatus field offsets");
static_assert(sizeof(WpaConnectInfo) == 264, "WpaConnectInfo is the agent's 264-byte record");
static_assert(offsetof(WpaConnectInfo, szSsid) == 128 && offsetof(WpaConnectInfo, nNetworkId) == 256 &&
                  offsetof(WpaConnectInfo, nEncMode) == 260,
              "WpaConnectInfo field offsets");

enum WpaRecordResult {
  kWpaRecordOk = 0,
  kWpaRecordShort = -1,     // fewer bytes than the record (or none)
  kWpaRecordZeroByte = -2,  // an escape in the SSID stands for a zero byte
};

// Decodes the agent's escapes of an SSID in place: \\ \" \n \r \t \e and
// \xHH; any other backslash is kept as it is. The text is read up to its NUL
// within size bytes, all of them when it has none (32 escaped bytes fill 128);
// a result without room for its NUL is cut at size - 1. An escape cut short by
// the end of the text ends it. kWpaRecordZeroByte for an escape that would
// put a zero byte into the SSID; the text is then not to be used.
WpaRecordResult DecodeWpaSsid(char *ssid, size_t size);

// A status report from the len bytes that arrived: the first 196 of them,
// both texts terminated within their fields and the SSID decoded.
WpaRecordResult ReadWpaStatus(const char *data, int len, WpaStatus *out);

// Length of a scan report's text: up to its first NUL within len bytes;
// 0 for no data.
size_t ScanTextLength(const char *data, int len);

#endif
