// Wall-clock values of the device clock for tests: calendar dates as clock
// seconds (no zone), and the virtual clock under the test's device root.
#ifndef LINKWARDEN_TESTS_SUPPORT_WALL_TIME_H
#define LINKWARDEN_TESTS_SUPPORT_WALL_TIME_H

#include <string>

#include "vzlib.h"

// Clock seconds of a calendar date and time.
long WallSeconds(int year, int month, int day, int hour, int minute = 0, int second = 0);
TimeSample WallSample(int year, int month, int day, int hour, int minute = 0, int second = 0);
// "YYYY-MM-DD HH:MM:SS" of clock seconds.
std::string WallText(long seconds);
// Sets the virtual clock; false when it could not be set.
bool SetWallClock(long seconds);
long WallNow();
// Gives the process a zone with daylight saving (Central Europe), so that a
// conversion that adds an offset of its own shows up.
void ForceDaylightSavingZone();

#endif
