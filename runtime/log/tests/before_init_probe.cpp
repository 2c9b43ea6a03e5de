// Logs before vz_log_init in a fresh process: only the emergency line may appear.
#include "vzlog.h"

int main() {
  vz_log_alert("alert before init");
  vz_log_err("err before init");
  vz_log_emerg("first %d", 1);
  return 0;
}
