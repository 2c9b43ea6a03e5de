// The C operation table of the system monitor.
#include "sysmon.h"

#include "sys_monitor.h"

namespace {

int RegisterProcess(SysMonitorOps *table, int tid, int ipc_id) {
  if (SysMonitor *m = SysMonitor::FromOps(table)) m->Register(tid, ipc_id);
  return 0;
}

int Heartbeat(SysMonitorOps *table, const char *func, int line) {
  if (SysMonitor *m = SysMonitor::FromOps(table)) m->Heartbeat(func, line);
  return 0;
}

int ThreadHeartbeat(SysMonitorOps *table, int thread_index, const char *func, int line) {
  if (SysMonitor *m = SysMonitor::FromOps(table)) m->ThreadHeartbeat(thread_index, func, line);
  return 0;
}

int CheckThread(SysMonitorOps *table, const char *name, const char *func, int line) {
  if (SysMonitor *m = SysMonitor::FromOps(table)) m->CheckThread(name, func, line);
  return 0;
}

int Request(SysMonitorOps *table) {
  if (SysMonitor *m = SysMonitor::FromOps(table)) m->Request();
  return 0;
}

int SetValue(SysMonitorOps *table, int value) {
  if (SysMonitor *m = SysMonitor::FromOps(table)) m->SetValue(value);
  return 0;
}

}  // namespace

const SysMonitorOps kSysMonitorOperations = {RegisterProcess, Heartbeat,  ThreadHeartbeat,
                                             CheckThread,     Request,    SetValue};

extern "C" SysMonitorOps *vzsysmonitor_get(void) {
  static SysMonitor *monitor = new SysMonitor();  // lives as long as the process
  return monitor->ops();
}
