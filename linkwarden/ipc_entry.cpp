#include "ipc_entry.h"

#include <cstdio>

#include "cfg.h"
#include "config_keys.h"
#include "linkwarden_msg.h"
#include "message_handle.h"
#include "sysmon.h"
#include "vzlog.h"

namespace {

void HandleSysmonMsg(unsigned int id, int param1) {
  SysMonitorOps *ops = vzsysmonitor_get();
  if (!ops) return;
  switch (id) {
    case MSG_SYSMON_IPC_CHECK:
      if (ops->check_thread) ops->check_thread(ops, "ipc", "ipc_handle", 171);
      break;
    case MSG_SYSMON_REQUEST:
      if (ops->request) ops->request(ops);
      break;
    case MSG_SYSMON_SET:
      if (ops->set_value) ops->set_value(ops, param1);
      break;
    default:
      break;
  }
}

void StartMacLog() {
  char mac[64];
  cfg_get_string(CONFIG_SECTION_STATUS, STATUS_KEY_MAC, mac, sizeof mac, "");
  vz_log_mac_protoco_init(MAC_LOG_ETHERTYPE, mac, "br0");
}

// Messages that are answered here rather than queued.
void HandleInlineMsg(const ipc_msg *msg) {
  unsigned int id = static_cast<unsigned int>(msg->id);
  switch (id) {
    case MSG_CONFIG_CHANGED:
      CMessageHandle::OnConfigChanged(msg->from, msg->param1);
      break;
    case MSG_KILL_SELF:
      vz_log_err("This is not error. Linkwarden process receives kill_self msg");
      break;
    case MSG_SET_LOG_LEVEL:
      vz_log_reset_level(msg->param1);
      break;
    case MSG_SYSMON_IPC_CHECK:
    case MSG_SYSMON_REQUEST:
    case MSG_SYSMON_SET:
      HandleSysmonMsg(id, msg->param1);
      break;
    case MSG_SYSMON_MAC_LOG_INIT:
      StartMacLog();
      break;
    default:
      break;
  }
}

// The panel's requests come only from the panel, the agent's reports only
// from the agent; anything else under their ids is logged and dropped.
bool FromItsSender(const ipc_msg *msg) {
  unsigned int family = MsgFamily(static_cast<unsigned int>(msg->id));
  int sender = family == MSG_FAMILY_P2N ? IPC_ID_PANELAPP : family == MSG_FAMILY_WPA2N ? IPC_ID_WPA : -1;
  if (sender < 0 || msg->from == sender) return true;
  vz_log_warn("%s: msg 0x%X from id %d, expected from id %d. dropped.", "ipc_handle",
              static_cast<unsigned>(msg->id), msg->from, sender);
  return false;
}

}  // namespace

int IpcDataLength(const ipc_msg *msg) {
  int len = msg->len - IPC_HEADER_SIZE;
  if (len <= 0) return 0;
  return len > IPC_DATA_MAX ? IPC_DATA_MAX : len;
}

void ipc_handle(ipc_msg *msg, void *user) {
  if (!msg || !user) {
    vz_log_err("ipc_handle failed, the input msg or data is NULL!");
    return;
  }
  vz_log_debug("recv ipc msg id = 0x%X, from id = 0x%X, msg->param1 = 0x%X, msg->param2 = 0x%X",
               static_cast<unsigned>(msg->id), static_cast<unsigned>(msg->from),
               static_cast<unsigned>(msg->param1), static_cast<unsigned>(msg->param2));
  CMessageHandle *handle = static_cast<CMessageHandle *>(user);
  unsigned int id = static_cast<unsigned int>(msg->id);
  // Our own messages come back through broadcasts; only section 9 counts.
  if (msg->from == IPC_ID_LINKWARDEN && msg->param1 != CONFIG_SECTION_SYSTEM) return;
  if (msg->from == IPC_ID_DEBUG && id == MSG_CONFIG_CHANGED) {
    puts("recv debug msg");
    fflush(stdout);
    CMessageHandle::DumpNetStatus();
    return;
  }
  if (!FromItsSender(msg)) return;
  if (id == MSG_P2N_GET_DHCP_OPTION) {
    handle->PostMsg(LINKWARDEN_MSG_GET_DHCP_OPTION, msg->param1, msg->param2, nullptr, 0);
    return;
  }
  if (MsgFamily(id) == MSG_FAMILY_P2N || MsgFamily(id) == MSG_FAMILY_WPA2N) {
    handle->PostMsg(id, msg->param1, msg->param2, msg->data, IpcDataLength(msg));
    return;
  }
  HandleInlineMsg(msg);
}
