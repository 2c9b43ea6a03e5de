#include "process_table.h"

#include <cstring>

#include "cfg.h"
#include "config_keys.h"

namespace {

// nOriMem, nPid and nStartCount start at 0 and bEnable at 1; start-up
// replaces bEnable by the enable rule.
#define PROCESS_ROW(cmd, name, inc, min, check) {cmd, name, 0, inc, min, 0, 0, 1, check}
#define PROCESS_TABLE_ROWS                                                                   \
  {                                                                                          \
    PROCESS_ROW("/app/bin/mediacore&", "mediacore", 2048, 0, 0),                             \
    PROCESS_ROW("/app/bin/linkwarden&", "linkwarden", 2048, 0, 0),                           \
    PROCESS_ROW("/app/bin/lighttpd -D -f /app/config/web/lighttpd.conf -m /app/lib/&",       \
                "lighttpd", 2048, 0, 0),                                                     \
    PROCESS_ROW("/app/bin/sip -a 0&", "sip -a 0", 2048, 15360, 1),                           \
    PROCESS_ROW("/app/bin/webgate.fcgi&", "webgate.fcgi", 2048, 0, 0),                       \
    PROCESS_ROW("/app/bin/prefsd&", "prefsd", 2048, 0, 0),                                   \
    PROCESS_ROW("/app/bin/relayagent&", "relayagent", 2048, 0, 0),                           \
    PROCESS_ROW("/app/bin/panelapp&", "panelapp", 8192, 0, 0),                               \
    PROCESS_ROW("/app/bin/beacond&", "beacond", 2048, 5120, 1),                              \
    PROCESS_ROW("syslogd -S -O /tmp/Messages -s 200 -b5&", "syslogd", 2048, 0, 0),           \
    PROCESS_ROW("/app/bin/remote_syslog&", "remote_syslog", 2048, 0, 0),                     \
    PROCESS_ROW("/app/bin/benchcheck&", "benchcheck", 2048, 0, 0),                           \
    PROCESS_ROW("/app/bin/knx&", "knx", 2048, 0, 0),                                         \
    PROCESS_ROW("/usr/sbin/telnetd&", "telnetd", 2048, 0, 1),                                \
  }

const MonitorProcessInfo kInitialProcessList[MONITOR_PROCESS_ID_MAX] = PROCESS_TABLE_ROWS;

}  // namespace

static_assert(sizeof(std::atomic<uint8_t>) == 1 && sizeof(std::atomic<int32_t>) == 4 &&
                  sizeof(std::atomic<uint32_t>) == 4,
              "the atomic fields keep their sizes");
MonitorProcessInfo processList[MONITOR_PROCESS_ID_MAX] = PROCESS_TABLE_ROWS;
void *g_pProcessPIDMutex = nullptr;
std::atomic<uint32_t> g_nTickCount{0};
int g_bBeacondPresent = 0;
std::atomic<int> g_bRemoteSyslogKilled{1};

int IsProcessEnabled(int index) {
  switch (index) {
    case MONITOR_PROCESS_ID_PREFSD:
      if (cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_PREFSD_ENABLE, 0) != 0) return 1;
      return cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_CHECK_FACTORY_STATUS, 0) != 0 ? 1 : 0;
    case MONITOR_PROCESS_ID_BEACOND:
      return g_bBeacondPresent;
    case MONITOR_PROCESS_ID_REMOTE_SYSLOG:
      if (cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_REMOTE_SYSLOG_ENABLE, 0) == 0) return 0;
      g_bRemoteSyslogKilled = 0;
      return 1;
    case MONITOR_PROCESS_ID_BENCHCHECK:
      return 0;
    case MONITOR_PROCESS_ID_TELNETD:
      return cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_TELNET_ENABLE, 0);
    default:
      return 1;
  }
}

void ResetProcessTable(void) {
  for (int i = 0; i < MONITOR_PROCESS_ID_MAX; i++) {
    MonitorProcessInfo &row = processList[i];
    const MonitorProcessInfo &initial = kInitialProcessList[i];
    memcpy(row.szCmdLine, initial.szCmdLine, sizeof row.szCmdLine);
    memcpy(row.szName, initial.szName, sizeof row.szName);
    row.nOriMem = initial.nOriMem.load();
    row.nMemInc = initial.nMemInc;
    row.nMemMin = initial.nMemMin;
    row.nPid = initial.nPid.load();
    row.nStartCount = initial.nStartCount.load();
    row.bEnable = initial.bEnable.load();
    row.bCheckMem = initial.bCheckMem;
  }
  g_nTickCount = 0;
  g_bBeacondPresent = 0;
  g_bRemoteSyslogKilled = 1;
}
