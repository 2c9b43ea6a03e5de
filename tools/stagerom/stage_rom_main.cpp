// Stages a ROM file in the upgrader's shared-memory segment, as the device
// program that starts an upgrade does: stage_rom <rom file> [state word].
// "stage_rom --remove" removes the segment again.
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upgrader_shm.h"

namespace {

int Stage(const char *path, unsigned state) {
  FILE *f = fopen(path, "rbe");
  if (!f) {
    perror(path);
    return 1;
  }
  void *segment = upgrader_shm_create();
  if (!segment) {
    fclose(f);
    fprintf(stderr, "no segment\n");
    return 1;
  }
  size_t room = UPGRADER_SHM_SIZE - UPGRADER_SHM_ROM_OFFSET;
  size_t n = fread(upgrader_shm_rom(segment), 1, room, f);
  bool whole = feof(f) && !ferror(f);
  fclose(f);
  upgrader_shm_set_state(segment, state);
  shmdt(segment);
  if (!whole) {
    fprintf(stderr, "%s: does not fit into the segment\n", path);
    return 1;
  }
  printf("staged %zu bytes\n", n);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--remove") == 0) {
    upgrader_shm_destroy(upgrader_shm_create());
    return 0;
  }
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s <rom file> [state] | --remove\n", argv[0]);
    return 2;
  }
  unsigned state = argc == 3 ? static_cast<unsigned>(strtoul(argv[2], nullptr, 0)) : 1u;
  return Stage(argv[1], state);
}
