/* The public header compiled as C. */
#include "cfg.h"

#include <stdlib.h>

int cfg_c_header_check(void) {
  DstInfo dst;
  TimeZoneEntry *list = cfg_get_timezone_list();
  while (list) {
    TimeZoneEntry *next = list->pNext;
    free(list);
    list = next;
  }
  if (cfg_get_dst_info_by_timezone("Europe/Berlin", &dst) != 0 || dst.nType != 1) return -1;
  return (int)sizeof dst;
}
