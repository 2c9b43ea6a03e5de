// The store's C interface.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "cfg.h"
#include "device_root.h"
#include "file_util.h"
#include "ini_file.h"
#include "section_store.h"
#include "section_text.h"
#include "zone_table.h"

namespace {

// Where the interface name is kept; "eth0" when unset.
constexpr int kNetInterfaceKey = 100;

std::atomic<bool> g_opened{false};

// Orders this process's INI writers; other processes wait on the flock.
std::mutex &IniMutex() {
  static std::mutex *m = new std::mutex;
  return *m;
}

int CopyOut(char *buf, int size, const char *text) {
  snprintf(buf, static_cast<size_t>(size), "%s", text);
  return 0;
}

}  // namespace

extern "C" {

int cfg_init(int flags) {
  (void)flags;
  g_opened.store(true);
  return 0;
}

// Called from fatal-signal handlers: takes no lock and frees nothing. Every
// set is already on disk, so there is nothing to flush.
void cfg_finit(void) { g_opened.store(false); }

int cfg_get_int(int section, int key, int def) {
  std::string text;
  int value;
  if (!cfg::StoreGet(section, key, &text) || !cfg::ParseDecimal(text, &value)) return def;
  return value;
}

int cfg_get_string(int section, int key, char *buf, int size, const char *def) {
  if (!buf || size <= 0) return -1;
  std::string text;
  if (cfg::StoreGet(section, key, &text)) return CopyOut(buf, size, text.c_str());
  CopyOut(buf, size, def ? def : "");
  return -1;
}

int cfg_set_int(int section, int key, int value) {
  return cfg::StoreSet(section, key, std::to_string(value));
}

int cfg_set_string(int section, int key, const char *value) {
  if (!value) return -1;
  return cfg::StoreSet(section, key, value);
}

int cfg_save(int section) { return cfg::StoreSave(section); }

int cfg_get_net_interface(char *buf, int size) {
  if (!buf || size <= 0) return -1;
  cfg_get_string(CONFIG_SECTION_NETWORK, kNetInterfaceKey, buf, size, "eth0");
  if (!buf[0]) CopyOut(buf, size, "eth0");
  return 0;
}

TimeZoneEntry *cfg_get_timezone_list(void) {
  TimeZoneEntry *head = nullptr;
  TimeZoneEntry **tail = &head;
  for (const cfg::ZoneRecord &z : cfg::LoadZoneTable()) {
    auto *e = static_cast<TimeZoneEntry *>(calloc(1, sizeof(TimeZoneEntry)));
    if (!e) break;  // a shorter list rather than none
    snprintf(e->szZoneOffset, sizeof e->szZoneOffset, "%s", z.offset.c_str());
    snprintf(e->szZoneName, sizeof e->szZoneName, "%s", z.name.c_str());
    *tail = e;
    tail = &e->pNext;
  }
  return head;
}

int cfg_get_dst_info_by_timezone(const char *name, DstInfo *out) {
  if (!name || !out) return -1;
  memset(out, 0, sizeof *out);
  for (const cfg::ZoneRecord &z : cfg::LoadZoneTable()) {
    if (z.name == name) {
      *out = z.dst;
      return 0;
    }
  }
  return -1;
}

int cfg_write_ini_file(const char *section, const char *key, const char *value, const char *path) {
  if (!path || !path[0] || !cfg::IniTextsValid(section, key, value)) return -1;
  const std::string file = cfg::HostPath(path);
  if (file.empty()) return -1;
  std::lock_guard<std::mutex> guard(IniMutex());
  cfg::FileLock lock(cfg::HostPath("/tmp/cfg/ini.lock").c_str());
  if (!lock.ok()) return -1;
  std::string text;
  if (!cfg::ReadFile(file.c_str(), &text) && errno != ENOENT) return -1;
  cfg::ReplaceOptions opts;
  opts.durable = true;
  return cfg::ReplaceFile(file.c_str(), cfg::SetIniValue(text, section, key, value), opts);
}

}  // extern "C"
