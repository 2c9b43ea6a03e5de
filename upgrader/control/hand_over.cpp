// The tool is started from an argument vector, never through a shell, so
// that the ROM path stays one argument whatever it holds, and holds no
// descriptor of ours but stdin, stdout and stderr.
#include "hand_over.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "child_spawn.h"
#include "device_root.h"
#include "rom_check.h"
#include "upgrader_shm.h"

extern char **environ;

namespace {

// The started tool outlives us; its exit is not waited for.
int StartDetached(const char *rom_arg) {
  DevicePath tool(UPGRADER_TOOL_PATH);
  char argv0[] = UPGRADER_TOOL_PATH;
  std::string rom = rom_arg ? rom_arg : "";
  char *argv[] = {argv0, rom_arg ? &rom[0] : nullptr, nullptr};
  std::string line = std::string(UPGRADER_TOOL_PATH) + (rom_arg ? " " + rom : "") + " &";
  devroot_append_line("/var/log/commands", line.c_str());
  ChildSpawn spawn;
  spawn.path = tool;
  spawn.argv = argv;
  spawn.envp = environ;
  pid_t pid;
  return SpawnChild(spawn, &pid);
}

}  // namespace

void *attach_rom_shm(unsigned long *size) {
  int shmid = shmget(SHM_KEY_UPGRADER_ALT, 0, 0);
  if (shmid < 0) shmid = shmget(SHM_KEY_UPGRADER, 0, 0);
  if (shmid < 0) return nullptr;
  if (size) {
    struct shmid_ds ds;
    *size = shmctl(shmid, IPC_STAT, &ds) == 0 ? static_cast<unsigned long>(ds.shm_segsz) : 0;
  }
  return upgrader_shm_attach_id(shmid);
}

int upgrader_tool_check(const char *program_path, const char *rom_arg) {
  char version[VERSION_TEXT_SIZE];
  rom_version_text(g_upgrader_tool_version, version);
  if (access(DevicePath(UPGRADER_TOOL_PATH), F_OK) != 0) return -1;
  if (program_path && strcmp(program_path, UPGRADER_TOOL_PATH) == 0) return -1;
  if (strcmp(version, UPGRADER_VERSION) == 0) return -1;
  // A tool left by an earlier run is not ours to start.
  if (!g_upgrader_tool_written) return -1;
  StartDetached(rom_arg);
  return 0;
}
