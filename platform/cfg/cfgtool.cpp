// cfgtool: reads and writes the configuration store from the shell.
//   cfgtool get SECTION KEY        prints the value; exit 1 when absent
//   cfgtool set SECTION KEY VALUE  stores the text
//   cfgtool save SECTION           makes the section persistent
#include <cstdio>
#include <cstring>
#include <string>

#include "cfg.h"
#include "section_store.h"
#include "section_text.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: cfgtool get SECTION KEY\n"
          "       cfgtool set SECTION KEY VALUE\n"
          "       cfgtool save SECTION\n");
  return 2;
}

bool ParseNumber(const char *text, int *out) {
  return cfg::ParseDecimal(text, out) && *out >= 0 && text[0] >= '0' && text[0] <= '9';
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return Usage();
  const char *cmd = argv[1];
  int section, key = 0;
  if (!ParseNumber(argv[2], &section)) return Usage();
  bool get = strcmp(cmd, "get") == 0 && argc == 4;
  bool set = strcmp(cmd, "set") == 0 && argc == 5;
  bool save = strcmp(cmd, "save") == 0 && argc == 3;
  if (!get && !set && !save) return Usage();
  if ((get || set) && !ParseNumber(argv[3], &key)) return Usage();

  cfg_init(0);
  int rc = 0;
  if (get) {
    std::string value;
    if (cfg::StoreGet(section, key, &value)) {
      printf("%s\n", value.c_str());
    } else {
      rc = 1;
    }
  } else if (set) {
    rc = cfg_set_string(section, key, argv[4]) == 0 ? 0 : 1;
  } else {
    rc = cfg_save(section) == 0 ? 0 : 1;
  }
  cfg_finit();
  if (rc != 0 && !get) fprintf(stderr, "cfgtool: %s failed\n", cmd);
  return rc;
}
