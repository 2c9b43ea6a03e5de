/*
 * Holds the entry functions of two daemon threads. One drains the message queue it gets as its
 * argument; the other prepares the wired port from the settings and then runs the link status
 * loop. Both detach themselves before they return, so they are not to be joined.
 */
#include "threads.h"

#include <pthread.h>
#include <sys/prctl.h>

#include "apipa_handle.h"
#include "cfg.h"
#include "config_keys.h"
#include "file_handle.h"
#include "message_handle.h"
#include "net_status_handle.h"
#include "static_handle.h"
#include "vzlib.h"
#include "vzlog.h"

namespace {

// Arms the link-local fallback or puts the secondary address on the wired
// port before the first link poll.
void StartWiredPort() {
  int linkType = cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_LINK_TYPE, 0);
  int lanType = CFileHandle::Instance()->GetLanType();
  // Beside Wi-Fi, wired IP mode 0 arms the fallback and any other mode sets the secondary static
  // address. On a wired link the fallback is armed for DHCP; other LAN types need nothing here.
  if (linkType == 1) {
    vz_log_info("[%s:%d] set static lan ip, if wifi on", "net_status_thread", 226);
    if (cfg_get_int(CONFIG_SECTION_NETWORK, CONFIG_KEY_WIRED_IP_MODE, 0) == 0) {
      CApipaHandle::Instance()->TriggerApipa();
    } else {
      CStaticHandle::Instance()->SetSecondaryStaticIP();
    }
  } else if (linkType == 0 && lanType == LAN_TYPE_DHCP) {
    CApipaHandle::Instance()->TriggerApipa();
  }
}

}  // namespace

void *msg_handle_thread(void *arg) {
  if (!arg) {
    pthread_detach(pthread_self());
    vz_log_err("msg_handle_thread failed, the input arg is NULL!");
    return nullptr;
  }
  prctl(PR_SET_NAME, "msg_handle", 0, 0, 0);
  vz_log_debug("create msg_handle_thread succ, id: %d.", vz_thread_gettid());
  static_cast<CMessageHandle *>(arg)->Run();
  pthread_detach(pthread_self());
  return nullptr;
}

void *net_status_thread(void *) {
  vz_log_debug("create net_status_thread succ, id: %d.", vz_thread_gettid());
  prctl(PR_SET_NAME, "net_status", 0, 0, 0);
  StartWiredPort();
  CNetStatusHandle::Instance()->Run();
  pthread_detach(pthread_self());
  return nullptr;
}
