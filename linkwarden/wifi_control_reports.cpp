// CWifiControl: the Wi-Fi messages of the queue, the agent's reports and
// their forwarding to the panel and the aux peer, the requests to the agent.
#include <cstring>
#include <string>

#include "cfg.h"
#include "config_keys.h"
#include "devctrl.h"
#include "ipc.h"
#include "linkwarden_msg.h"
#include "vzlog.h"
#include "wifi_control.h"

namespace {

// Reports go to the panel first, then to the aux peer.
void Forward(unsigned int id, int param1, int param2, const void *data, int len) {
  ipc_send(IPC_ID_PANELAPP, static_cast<int>(id), param1, param2, data, len);
  ipc_send(IPC_ID_AUX_PEER, static_cast<int>(id), param1, param2, data, len);
}

}  // namespace

int CWifiControl::OnMessage(unsigned int id, int param1, int param2, const char *data, int len) {
  switch (id) {
    case MSG_P2N_START_SCAN:
      vz_log_info("MSG_P2N_START_SCAN");
      StartScan();
      break;
    case MSG_P2N_STOP_SCAN:
      vz_log_info("MSG_P2N_STOP_SCAN");
      StopScan();
      break;
    case MSG_P2N_STOP_DHCP_SERVER:
      vz_log_info("MSG_P2N_STOP_DHCP_SERVER");
      StopDhcpServer();
      break;
    case MSG_P2N_START_DHCP_SERVER:
      vz_log_info("MSG_P2N_START_DHCP_SERVER");
      StartDhcpServer();
      break;
    case MSG_WPA2N_REPORT_STATUS:
      vz_log_info("MSG_WPA2N_REPORT_STATUS");
      OnWpaReportStatus(param1, param2, data, len);
      break;
    case MSG_WPA2N_REPORT_SCAN:
      vz_log_info("MSG_WPA2N_REPORT_SCAN");
      SendScanReport(param1, param2, data, len);
      break;
    default:
      break;
  }
  return 0;
}

void CWifiControl::SendConnectInfo(unsigned int id, const WpaConnectInfo &info) {
  ipc_send(IPC_ID_WPA, static_cast<int>(id), 0, 0, &info, static_cast<int>(sizeof info));
}

int CWifiControl::TakeReport(const WpaStatus &report) {
  if (strcmp(report.szSsid, m_wpaStatus.szSsid) == 0) {
    if (report.nStatus == m_wpaStatus.nStatus) return 0;
    HoldStatus(report.nStatus);
    return 1;
  }
  if (report.nStatus != kWpaStateConnected) return 0;
  memcpy(m_wpaStatus.szSsid, report.szSsid, sizeof m_wpaStatus.szSsid);
  HoldStatus(report.nStatus);
  return 1;
}

void CWifiControl::OnWpaReportStatus(int, int, const char *data, int len) {
  WpaStatus report;
  WpaRecordResult read = ReadWpaStatus(data, len, &report);
  if (read == kWpaRecordShort) {
    vz_log_warn("%s: status report of %d bytes, %d needed. dropped.", "OnWpaReportStatus", len,
                static_cast<int>(sizeof report));
    return;
  }
  if (read == kWpaRecordZeroByte) {
    vz_log_warn("%s: ssid escape stands for a zero byte. dropped.", "OnWpaReportStatus");
    return;
  }
  vz_log_debug("%s:ssid=%s,status=%d,reason=%s", "OnWpaReportStatus", report.szSsid, report.nStatus,
               report.szReason);
  int linkType = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0);
  if (linkType != LINK_TYPE_WIFI) {
    vz_log_warn("link_type = %d. is not wifi", linkType);
    return;
  }
  vz_log_debug("ipc send to panelapp report status");
  Forward(MSG_N2P_REPORT_STATUS, 0, 0, &report, static_cast<int>(sizeof report));
  if (report.szSsid[0] == '\0') {
    HandleNetworkSetting(1, 0);
    return;
  }
  int changed = TakeReport(report);
  vz_log_debug("%s:last ssid=%s,status=%d", "OnWpaReportStatus", m_wpaStatus.szSsid,
               m_wpaStatus.nStatus);
  if (!changed) {
    vz_log_warn("cur wpa[ssid=%s,status=%d] last wpa[ssid=%s,status=%d]. ignore.", report.szSsid,
                report.nStatus, m_wpaStatus.szSsid, m_wpaStatus.nStatus);
    return;
  }
  switch (m_wpaStatus.nStatus) {
    case kWpaStateConnected:
      StartWifiDhcp();
      devctrl_ethernet_pc_port_reset();
      break;
    case kWpaStateDisconnected:
      ResetWifiNetStatus();
      break;
    case kWpaStateObtaining:
      CFileHandle::Instance()->SetInitLocalIp();
      break;
    default:
      break;
  }
}

void CWifiControl::SendScanReport(int param1, int param2, const char *data, int len) {
  size_t textLen = ScanTextLength(data, len);
  if (textLen == 0) {
    vz_log_warn("%s: scan report without text. dropped.", "SendScanReport");
    return;
  }
  // The text and a NUL: the queue's copy always has one after len bytes.
  if (textLen > IPC_DATA_MAX - 1) textLen = IPC_DATA_MAX - 1;
  const std::string text(data, textLen);
  vz_log_debug("ipc send to panelapp report scan");
  Forward(MSG_N2P_REPORT_SCAN, param1, param2, text.c_str(), static_cast<int>(textLen + 1));
  vz_log_debug("%s", text.c_str());
}

void CWifiControl::StartScan() {
  vz_log_debug("ipc send to wpa start scan");
  ipc_send(IPC_ID_WPA, MSG_N2WPA_START_SCAN, 0, 0, nullptr, 0);
}

void CWifiControl::StopScan() {
  vz_log_debug("ipc send to wpa stop scan");
  ipc_send(IPC_ID_WPA, MSG_N2WPA_STOP_SCAN, 0, 0, nullptr, 0);
}
