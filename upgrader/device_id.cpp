#include "device_id.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "command_runner.h"
#include "device_root.h"
#include "rom_image.h"
#include "unique_fd.h"
#include "vzlog.h"

namespace {

constexpr int kHwLineSize = 256;  // 255 characters and the terminator
constexpr int kBoardTextMax = 31;

// The dotted text of eight numbers that the hardware-id line stands for.
void HwText(const char *line, char *text, size_t size) {
  const char *eq = strchr(line, '=');
  if (strstr(line, "version") && eq) {
    snprintf(text, size, "%d.0.0.%.*s.0.0.0.0", ROM_DEVICE_ID, kBoardTextMax, eq + 1);
  } else {
    snprintf(text, size, "%d.0.0.0.0.0.0.0", ROM_DEVICE_ID);
  }
}

// Reads the hardware-id line through the pipe; false when there is none.
bool ReadHwLine(char *line, int size) {
  const char *cmd = "cat " HW_ID_PATH;
  FILE *pipe = cmd_popen(cmd);
  if (!pipe) {
    vz_log_err("fopen %s failed.", cmd);
    return false;
  }
  if (!fgets(line, size, pipe)) {
    vz_log_err("fgets %s failed.", cmd);
    cmd_pclose(pipe);
    return false;
  }
  cmd_pclose(pipe);
  size_t len = strlen(line);
  if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
  return true;
}

}  // namespace

extern "C" {

int read_hw_version(hw_version *version) {
  char line[kHwLineSize] = "";
  char text[64];
  if (ReadHwLine(line, sizeof line)) {
    HwText(line, text, sizeof text);
  } else {
    HwText("", text, sizeof text);
  }
  int n[8];
  int got = sscanf(text, "%d.%d.%d.%d.%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7]);
  for (int i = 0; i < got && i < 8; i++) version->bytes[i] = static_cast<uint8_t>(n[i] & 0xFF);
  const uint8_t *b = version->bytes;
  vz_log_info("hw_version: %d.%d.%d.%d.%d.%d.%d.%d\n", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  return 0;
}

int read_mcu_type(int *mcu_type) {
  UniqueFd fd(open(DevicePath(MCU_VER_PATH), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) {
    vz_log_err("open %s error\n", MCU_VER_PATH);
    return -1;
  }
  char text[24] = "";
  ssize_t n = read(fd.get(), text, sizeof text - 1);
  if (n > 0) text[n] = '\0';
  fd.reset();
  vz_log_err("mcu_ver=%s", text);
  // A decimal number at the start; none gives 0, as atoi would.
  long version = strtol(text, nullptr, 10);
  int nVersion = static_cast<int>(version);
  vz_log_err("nVersion=%d %x", nVersion, static_cast<unsigned>(nVersion));
  if (mcu_type) *mcu_type = static_cast<int>((static_cast<unsigned>(nVersion) >> 16) & 0xFF);
  return 0;
}

}  // extern "C"
