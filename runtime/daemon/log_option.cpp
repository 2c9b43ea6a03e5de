#include "log_option.h"

#include <unistd.h>

#include "cfg.h"
#include "vzlib.h"

namespace {
constexpr int kDefaultLogLevel = 6;
}

int ParseLogLevelOption(int argc, char *argv[]) {
  int level = -1;
  optind = 0;  // full re-initialisation of getopt
  opterr = 0;
  int opt;
  while ((opt = getopt(argc, argv, "l::")) != -1) {
    if (opt != 'l') continue;
    // "-l" as the last word leaves the level unset.
    level = optind < argc ? vz_atoi(argv[optind]) : -1;
  }
  return level;
}

int SettleLogLevel(int argc, char *argv[]) {
  int level = ParseLogLevelOption(argc, argv);
  if (level < 0) level = cfg_get_int(CONFIG_SECTION_SYSTEM, CONFIG_KEY_LOG_LEVEL, kDefaultLogLevel);
  return level;
}
