#include "boot_env.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "command_runner.h"
#include "device_root.h"
#include "ini_reader.h"
#include "rom_codes.h"
#include "vzlog.h"

namespace {

constexpr int kCopyAttempts = 5;
constexpr size_t kLineSize = 152;  // 151 characters and the terminator
constexpr int kMtdRows = 14;

const char *const kStringNames[] = {"Mtd2Version", "SW_protect", "SW_OEM", "MID_VERSION"};

// Copies the dump until the copy exists and is not empty; -1 when a command fails.
int CopyDump() {
  char cmd[128];
  snprintf(cmd, sizeof cmd, "/tmp/bin/cat %s > %s", ENV_DUMP_PATH, ENV_DUMP_COPY_PATH);
  for (int attempt = 0; attempt < kCopyAttempts; attempt++) {
    vz_log_info("shellcmd:%s\n", cmd);
    if (cmd_run(cmd, 0, 0) != 0) return -1;
    struct stat st;
    if (stat(DevicePath(ENV_DUMP_COPY_PATH), &st) == 0 && st.st_size > 0) break;
  }
  return 0;
}

int MtdIndex(const char *name) {
  for (int n = 0; n < kMtdRows; n++) {
    char mtd[8];
    snprintf(mtd, sizeof mtd, "mtd%d", n);
    if (strcmp(name, mtd) == 0) return n;
  }
  return -1;
}

bool IsStringName(const char *name) {
  for (const char *known : kStringNames) {
    if (strcmp(name, known) == 0) return true;
  }
  return false;
}

class EnvFiller {
 public:
  explicit EnvFiller(env_item *table) : table_(table) {}
  bool Full() const { return used_ >= ENV_TABLE_ROWS; }

  void AddString(const char *name, const char *value) {
    env_item &row = table_[used_++];
    snprintf(row.name, sizeof row.name, "%s", name);
    snprintf(row.value, sizeof row.value, "%s", value);
  }

  void AddRange(const char *name, uint32_t start, uint32_t end) {
    env_item &row = table_[used_++];
    snprintf(row.name, sizeof row.name, "%s", name);
    row.start_addr = start;
    row.end_addr = end;
  }

 private:
  env_item *table_;
  int used_ = 0;
};

// One dump line (without its line feed).
void TakeDumpLine(EnvFiller *filler, const char *line) {
  if (filler->Full()) {
    vz_log_err("env data too many\n");
    return;
  }
  size_t name_len = strcspn(line, " \t");
  if (line[name_len] == '\0') {
    vz_log_err("invalid env\n");
    return;
  }
  const char *value = line + name_len + 1;
  if (name_len > ENV_NAME_MAX) {
    vz_log_err("env name too long\n");
    return;
  }
  if (strlen(value) > ENV_VALUE_MAX) {
    vz_log_err("env value too long\n");
    return;
  }
  char name[ENV_NAME_SIZE];
  snprintf(name, sizeof name, "%.*s", static_cast<int>(name_len), line);
  vz_log_debug("pvar:%s pval:%s\n", name, value);
  if (IsStringName(name)) {
    filler->AddString(name, value);
  } else if (MtdIndex(name) >= 0) {
    unsigned start = 0, end = 0;
    if (sscanf(value, "%x,%x", &start, &end) == EOF) return;
    filler->AddRange(name, start, end);
  }
}

// Reads the dump copy line by line; a last line without its line feed is dropped.
void ReadDump(FILE *dump, EnvFiller *filler) {
  char line[kLineSize];
  size_t len = 0;
  bool overlong = false;
  int c;
  while ((c = getc(dump)) != EOF) {
    if (c != '\n') {
      if (len + 1 < sizeof line) {
        line[len++] = static_cast<char>(c);
      } else {
        overlong = true;
      }
      continue;
    }
    line[len] = '\0';
    // An overlong line is refused like one whose value is too long.
    if (overlong && !filler->Full()) {
      vz_log_err("env value too long\n");
    } else {
      TakeDumpLine(filler, line);
    }
    len = 0;
    overlong = false;
  }
}

// The version file's rows; -88 when one finds no free row.
int AddVersionRows(EnvFiller *filler) {
  char value[ENV_VALUE_SIZE];
  if (ini_get_value("Version", "RomVersion", value, sizeof value, nullptr, VERSION_FILE_PATH) == 1) {
    if (filler->Full()) {
      vz_log_err("env data too many\n");
      return UPD_MSG_READ_ENV_FAILED;
    }
    filler->AddString("RomVersion", value);
    vz_log_debug("%s:%s\n", "RomVersion", value);
  }
  for (int n = 0; n < kMtdRows; n++) {
    char key[ENV_NAME_SIZE];
    snprintf(key, sizeof key, "Mtd%dVersion", n);
    if (ini_get_value("Version", key, value, sizeof value, nullptr, VERSION_FILE_PATH) != 1) continue;
    if (filler->Full()) {
      vz_log_err("env data too many\n");
      return UPD_MSG_READ_ENV_FAILED;
    }
    filler->AddString(key, value);
    vz_log_debug("%s:%s\n", key, value);
  }
  return 0;
}

}  // namespace

extern "C" {

int load_env(env_item *table) {
  if (CopyDump() != 0) return -1;
  FILE *dump = fopen(DevicePath(ENV_DUMP_COPY_PATH), "re");
  if (!dump) return UPD_MSG_READ_ENV_FAILED;
  EnvFiller filler(table);
  ReadDump(dump, &filler);
  fclose(dump);
  if (filler.Full()) {
    vz_log_err("env data too many\n");
    return UPD_MSG_READ_ENV_FAILED;
  }
  return AddVersionRows(&filler);
}

int find_env(const env_item *table, const char *name, int *index) {
  if (!table || !name) return -1;
  for (int i = 0; i < ENV_TABLE_ROWS; i++) {
    if (strcmp(table[i].name, name) == 0) {
      if (index) *index = i;
      return 0;
    }
  }
  return -1;
}

}  // extern "C"
