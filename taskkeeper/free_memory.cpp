// Watch of the device's free memory: notes each new low.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "alarms.h"
#include "cfg.h"
#include "config_keys.h"
#include "proc_read.h"
#include "supervision.h"
#include "vzlog.h"

namespace {

constexpr uint32_t kFreeMemoryPeriod = 60;
constexpr int kDropFromInitialKb = 1024;
constexpr int kDropFromLowestKb = 512;

struct FreeMemory {
  int nMemFree = 0;
  int nBuffers = 0;
  int nCached = 0;
};

FreeMemory g_initial;
int g_nInitialTotal = 0;
int g_nLowestTotal = 0;

int ReadLabel(const char *text, const char *label) {
  const char *at = strstr(text, label);
  int value = 0;
  if (!at || sscanf(at, "%*s %d %*s", &value) < 1) return -1;
  return value;
}

void KeepFirst(int *initial, int now) {
  if (*initial == 0 && now > 0) *initial = now;
}

}  // namespace

void CheckFreeMemory(uint32_t count) {
  if (count % kFreeMemoryPeriod != 0) return;
  if (cfg_get_int(CONFIG_SECTION_STATUS, STATUS_KEY_BUSY_STATUS, 0) > 1) {
    vz_log_debug("CheckFreeMemory break in busy panelapp status \n");
    return;
  }
  constexpr size_t kMeminfoSize = 1024;
  std::unique_ptr<char[]> text(new (std::nothrow) char[kMeminfoSize]());
  if (!text || OpenReadClose("/proc/meminfo", text.get(), kMeminfoSize - 1) <= 0) return;
  const char *buf = text.get();
  FreeMemory now{ReadLabel(buf, "MemFree:"), ReadLabel(buf, "Buffers:"), ReadLabel(buf, "Cached:")};
  int total = now.nMemFree < 0 || now.nBuffers < 0 || now.nCached < 0
                  ? 0
                  : now.nMemFree + now.nBuffers + now.nCached;
  KeepFirst(&g_initial.nMemFree, now.nMemFree);
  KeepFirst(&g_initial.nBuffers, now.nBuffers);
  KeepFirst(&g_initial.nCached, now.nCached);
  if (g_nInitialTotal == 0) {
    g_nInitialTotal = g_initial.nMemFree + g_initial.nBuffers + g_initial.nCached;
    g_nLowestTotal = g_nInitialTotal;
  }
  if (total <= g_nInitialTotal - kDropFromInitialKb && total < g_nLowestTotal - kDropFromLowestKb) {
    g_nLowestTotal = total;
    vz_log_notice("now:  TotalFree[%d] MemFree[%d] Buffers[%d] Cached[%d]", total, now.nMemFree,
                  now.nBuffers, now.nCached);
    g_bAlarmFlag[ALARM_FLAG_FREE_MEMORY] = 1;
  }
}
