// A test's own uptime: a test binary that includes this header once (in
// one source) replaces vz_get_uptime_seconds for itself and the daemon code
// it links, so countdowns in uptime seconds run at the test's pace.
#ifndef LINKWARDEN_TESTS_SUPPORT_FAKE_UPTIME_H
#define LINKWARDEN_TESTS_SUPPORT_FAKE_UPTIME_H

#include <atomic>

inline std::atomic<int> g_fakeUptime{1000};

extern "C" int vz_get_uptime_seconds(void) { return g_fakeUptime.load(); }

#endif
