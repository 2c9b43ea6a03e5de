// Where the RTC's time is kept: the RTC device, or in host builds a text
// file of the device root (/var/lib/rtc: the eight fields as decimals).
#ifndef PLATFORM_DEVCTRL_RTC_STORE_H
#define PLATFORM_DEVCTRL_RTC_STORE_H

#include <string>

#include "devctrl.h"

// True when every field is within its range.
bool RtcTimeValid(const RtcTime &t);

// The file form "second minute hour day weekday month year century\n".
std::string RtcTimeToText(const RtcTime &t);
// False for text that is not eight in-range fields.
bool RtcTimeFromText(const char *text, RtcTime *t);

bool RtcRead(RtcTime *t);
bool RtcWrite(const RtcTime &t);

#endif
