// linkwarden: the network and time daemon.
#include <pthread.h>
#include <sys/prctl.h>

#include "apipa_handle.h"
#include "cfg.h"
#include "devctrl.h"
#include "dhcp_engine.h"
#include "dhcp_handle.h"
#include "file_handle.h"
#include "ipc.h"
#include "ipc_entry.h"
#include "ipconflict_handle.h"
#include "log_option.h"
#include "malloc_arenas.h"
#include "message_handle.h"
#include "net_status_handle.h"
#include "signal_handler.h"
#include "static_handle.h"
#include "sysmon.h"
#include "system_time_handle.h"
#include "threads.h"
#include "timer_handle.h"
#include "vzlib.h"
#include "vzlog.h"
#include "wifi_control.h"

namespace {

void RegisterWithSysmon() {
  SysMonitorOps *ops = vzsysmonitor_get();
  if (ops && ops->register_process) ops->register_process(ops, vz_thread_gettid(), IPC_ID_LINKWARDEN);
}

// In this order, before any other thread runs: the getters take no lock.
void CreateSingletons() {
  CMessageHandle::Instance();
  CTimerHandle::Instance();
  CFileHandle::Instance();
  CNetStatusHandle::Instance();
  CStaticHandle::Instance();
  CDhcpHandle::Instance();
  CSystemTimeHandle::Instance()->LoadTimeSettings();
  CWifiControl::Instance();
  CApipaHandle::Instance()->UpdateApipaConfig();
}

void RegisterDhcpCallbacks() {
  register_dns_callback(CDhcpHandle::dns_callback);
  register_dhcp_nak_callback(CDhcpHandle::OnDhcpFailed);
  register_dhcp_renew_failed_callback(CDhcpHandle::renew_failed_callback);
}

void StartThread(void *(*entry)(void *), void *arg) {
  pthread_t thread;
  pthread_create(&thread, nullptr, entry, arg);
}

void StartIpConflictWatch() {
  CIpConflictHandle *watch = CIpConflictHandle::Instance();
  vz_log_debug("%s: Start Ip conflict checking", "main");
  watch->StartIpConflictCheck();
}

// No thread is joined: they end on the quit flag by themselves.
void Shutdown() {
  vz_log_debug("%s: Stop Ip conflict checking", "main");
  CIpConflictHandle::Instance()->StopIpConflictCheck();
  ipc_unregister();
  CFileHandle::DestroyInstance();
  CTimerHandle::DestroyInstance();
  CNetStatusHandle::DestroyInstance();
  CStaticHandle::DestroyInstance();
  CDhcpHandle::DestroyInstance();
  CMessageHandle::DestroyInstance();
  CIpConflictHandle::DestroyInstance();
  CWifiControl::DestroyInstance();
  vz_log_info("This is not error. Linkwarden process quit normally");
}

}  // namespace

int main(int argc, char *argv[]) {
  UseOneMallocArena();
  InstallSignalHandlers();
  devctrl_init();
  set_quitflag(0);
  cfg_init(0);
  vz_log_init("linkwarden", SettleLogLevel(argc, argv));
  RegisterWithSysmon();
  PrintVersion();
  CreateSingletons();
  RegisterDhcpCallbacks();
  CMessageHandle::Instance()->HandleProvagentSetting();
  StartThread(msg_handle_thread, CMessageHandle::Instance());
  ipc_register(IPC_ID_LINKWARDEN);
  ipc_run(ipc_handle, CMessageHandle::Instance());
  StartThread(net_status_thread, nullptr);
  CSystemTimeHandle::Instance()->SetTimeInfo();
  StartIpConflictWatch();
  prctl(PR_SET_NAME, "main", 0, 0, 0);
  CTimerHandle::Instance()->StartTimer();
  Shutdown();
  return 0;
}
