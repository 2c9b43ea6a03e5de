#include "scripted_device.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace {

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

}  // namespace

ScriptedDevice::ScriptedDevice(int flash_count) {
  char tmpl[] = "/tmp/upgrader_device.XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  root_ = tmpl;
  setenv("DEVICE_ROOT", tmpl, 1);
  std::string dump, versions = "[Version]\nRomVersion=1.0.0.1\n";
  for (int n = 0; n < flash_count; n++) {
    char line[64];
    snprintf(line, sizeof line, "mtd%d 0x%x,0x%x\n", n, n * 0x4000000, (n + 1) * 0x4000000);
    dump += line;
    snprintf(line, sizeof line, "Mtd%dVersion=1.0.0.%d\n", n, n);
    versions += line;
    Write("/dev/mtdblock" + std::to_string(n), "");
  }
  Write("/tmp/env.conf", dump);
  Write("/tmp/rockslide_env_file", dump);
  Write("/app/version.conf", versions);
  Write("/proc/misc_zu0/mcu_ver", "65536");
  Write("/config/.keep", "");
  Write("/seam/command_results",
        "0\t/tmp/bin/cat *\n"
        "0\tcat /proc/misc_zu0/hwid\tversion=3\\n\n");
}

ScriptedDevice::~ScriptedDevice() { nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void ScriptedDevice::Write(const std::string &device_path, const std::string &text) const {
  std::string path = Host(device_path);
  for (size_t at = path.find('/', root_.size() + 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
  FILE *f = fopen(path.c_str(), "we");
  if (!f) abort();
  fputs(text.c_str(), f);
  fclose(f);
}
