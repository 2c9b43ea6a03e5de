#include "run_pause.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "device_root.h"

namespace {

// Milliseconds per second of the run's time: 1000, or UPGRADER_PAUSE_MS in
// host builds.
unsigned long MsPerSecond() {
#ifdef DEVICE_SEAM
  if (const char *ms = getenv("UPGRADER_PAUSE_MS")) return strtoul(ms, nullptr, 10);
#endif
  return 1000;
}

}  // namespace

unsigned upgrader_seconds_ms(unsigned seconds) { return static_cast<unsigned>(MsPerSecond() * seconds); }

void upgrader_pause(unsigned seconds) {
#ifdef DEVICE_SEAM
  if (getenv("UPGRADER_PAUSE_MS")) {
    char note[32];
    snprintf(note, sizeof note, "pause %u", seconds);
    devroot_append_line("/var/log/pauses", note);
    usleep(static_cast<useconds_t>(upgrader_seconds_ms(seconds)) * 1000);
    return;
  }
#endif
  sleep(seconds);
}
