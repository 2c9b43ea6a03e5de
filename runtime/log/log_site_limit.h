// Holds back a log call site (its format string) that fires too often.
#ifndef RUNTIME_LOG_LOG_SITE_LIMIT_H
#define RUNTIME_LOG_LOG_SITE_LIMIT_H

// Lines one call site may emit within a second; the rest of that second
// is held back.
constexpr int kLogSiteBurst = 20;
// The line that tells how many were held back, before the site's next one.
constexpr const char *kLogSuppressedFormat = "%d similar lines suppressed";

struct LogAdmission {
  bool bEmit;
  int nSuppressed;       // held back before this line; 0 for none
  int iSuppressedLevel;  // the level of the held-back lines
};

// Counts one call of the site at this level. Any thread.
LogAdmission vz_log_admit(const char *fmt, int level);

#endif
