// Readings and calendar conversions of the device clock. The clock already carries local
// wall time, so both directions work without any zone: whatever TZ the
// process has, they add no offset of their own.
#ifndef LINKWARDEN_WALL_CALENDAR_H
#define LINKWARDEN_WALL_CALENDAR_H

#include <ctime>

#include "vzlib.h"

// Clock seconds to calendar fields; false when out of range.
bool WallToCalendar(time_t seconds, struct tm *out);
// Calendar fields (normalised like mktime, tm_isdst ignored) to clock
// seconds; -1 when they cannot be represented.
time_t WallFromCalendar(struct tm *cal);

// The clock now, with the uptime at which it was read (zero seconds when
// the clock cannot be read).
TimeSample WallClockSample();

#endif
