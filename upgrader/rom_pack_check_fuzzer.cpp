// Fuzzes the image check with arbitrary bytes as the image, on a device root
// of its own whose environment accepts flash partitions 0 to 13.
#include <unistd.h>

#include <cstdlib>

#include "rom_check.h"
#include "scripted_device.h"

namespace {

ScriptedDevice *g_device = nullptr;

void RemoveDevice() { delete g_device; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  g_device = new ScriptedDevice(14);
  atexit(RemoveDevice);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  env_item env[ENV_TABLE_ROWS];
  rom_header header;
  partition_header parts[ROM_PARTITION_MAX];
  int32_t flags[ROM_PARTITION_MAX];
  int result = rom_pack_check(data, size, env, &header, parts, flags);
  if (result > 0 && result != PARTITION_TOOL_WRITTEN) abort();
  // Each input starts from the same device.
  unlink(g_device->Host("/tmp/upgrader_tool").c_str());
  if (truncate(g_device->Host("/var/log/commands").c_str(), 0) != 0) {
  }
  g_upgrader_tool_written = 0;
  return 0;
}
