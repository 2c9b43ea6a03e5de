#include "run_pause.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "device_root.h"

void upgrader_pause(unsigned seconds) {
#ifdef DEVICE_SEAM
  if (const char *ms = getenv("UPGRADER_PAUSE_MS")) {
    char note[32];
    snprintf(note, sizeof note, "pause %u", seconds);
    devroot_append_line("/var/log/pauses", note);
    usleep(static_cast<useconds_t>(strtoul(ms, nullptr, 10) * seconds * 1000));
    return;
  }
#endif
  sleep(seconds);
}
