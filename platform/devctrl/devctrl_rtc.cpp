// The device's RTC.
#include "devctrl.h"

#include <cstring>

#include "rtc_store.h"

extern "C" {

int devctrl_rtc_time_get(RtcTime *time) {
  if (!time) return -1;
  RtcTime read_back;
  if (!RtcRead(&read_back)) {
    memset(time, 0, sizeof *time);
    return -1;
  }
  *time = read_back;
  return 0;
}

int devctrl_rtc_time_update(const RtcTime *time) {
  if (!time || !RtcTimeValid(*time)) return -1;
  return RtcWrite(*time) ? 0 : -1;
}

}  // extern "C"
