// The daemon's messages to the other programs.
#include <cstring>

#include "cfg.h"
#include "ipc.h"
#include "message_handle.h"
#include "vzlog.h"

namespace {

// Characters of text to show in a log line: never beyond its len bytes.
int ShownLength(const char *text, int len) {
  return len > 0 ? static_cast<int>(strnlen(text, static_cast<size_t>(len))) : 0;
}

int SendText(const char *name, unsigned int id, int param1, int param2, const char *text, int len) {
  if (!text) {
    vz_log_debug("%s failed, input is NULL.", name);
    return -1;
  }
  vz_log_debug("%s: <%.*s> ok.", name, ShownLength(text, len), text);
  return ipc_send(IPC_ID_PANELAPP, static_cast<int>(id), param1, param2, text, len);
}

}  // namespace

int CMessageHandle::SendStatusChangeMsg(int state) {
  vz_log_debug("SendStatusChangeMsg <%d>.", state);
  return ipc_broadcast(MSG_NETWORK_STATUS_CHANGE, state, 0, nullptr, 0);
}

int CMessageHandle::SendSecondaryNicStatusChangeMsg(int state) {
  vz_log_debug("SendSecondaryNicStatusChangeMsg <%d>.", state);
  return ipc_send(IPC_ID_PANELAPP, MSG_N2P_SECONDARY_NIC_STATUS, state, 0, nullptr, 0);
}

int CMessageHandle::SendMsgToProvagent() {
  vz_log_debug("%s, get dhcp option ready.", "SendMsgToProvagent");
  return ipc_send(IPC_ID_PROVAGENT, MSG_N2PROV_DHCP_OPTION_READY, 0, 0, nullptr, 0);
}

int CMessageHandle::OnRecvOutboundProxyMsg(int requestId, int index, const char *text, int len) {
  return SendText("OnRecvOutboundProxyMsg", MSG_N2P_OUTBOUND_PROXY, requestId, index, text, len);
}

int CMessageHandle::SendIpConflictMsg(const char *text, int len) {
  return SendText("SendIpConflictMsg", MSG_N2P_IP_CONFLICT, 0, 0, text, len);
}

int CMessageHandle::SendConfigChangedMsg() {
  return ipc_broadcast(MSG_CONFIG_CHANGED, CONFIG_SECTION_NETWORK, 0, nullptr, 0);
}
