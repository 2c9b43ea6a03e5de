#include "log_site_limit.h"

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int64_t kWindowNs = 1000000000;
constexpr size_t kSites = 128;  // call sites tracked at once
constexpr size_t kProbes = 16;

struct SiteCount {
  const char *pFormat = nullptr;
  int64_t nWindowStart = 0;  // monotonic ns
  int nCount = 0;            // calls in the window
  int nHeld = 0;             // held back, not yet reported
  int iHeldLevel = 0;
};

std::mutex g_sitesLock;
SiteCount g_sites[kSites];

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kWindowNs + ts.tv_nsec;
}

bool Expired(const SiteCount &site, int64_t now) { return now - site.nWindowStart >= kWindowNs; }

// The site's entry, or a free one taken for it (unused, or a window ended
// with nothing left to report); null when every probed entry is in use.
SiteCount *Find(const char *fmt, int64_t now) {
  size_t start = (reinterpret_cast<uintptr_t>(fmt) >> 3) * 2654435761u;
  SiteCount *free_site = nullptr;
  for (size_t i = 0; i < kProbes; i++) {
    SiteCount &site = g_sites[(start + i) % kSites];
    if (site.pFormat == fmt) return &site;
    bool reusable = !site.pFormat || (Expired(site, now) && site.nHeld == 0);
    if (!free_site && reusable) free_site = &site;
  }
  if (free_site) *free_site = SiteCount{fmt, now - kWindowNs, 0, 0, 0};
  return free_site;
}

// Host tests that run hours of simulated time in a second turn it off.
bool LimitOff() {
#ifdef DEVICE_SEAM
  static const bool off = getenv("DEVICE_LOG_UNLIMITED") != nullptr;
  return off;
#else
  return false;
#endif
}

}  // namespace

LogAdmission vz_log_admit(const char *fmt, int level) {
  if (LimitOff()) return {true, 0, 0};
  int64_t now = NowNs();
  std::lock_guard<std::mutex> lock(g_sitesLock);
  SiteCount *site = Find(fmt, now);
  // A full table never holds a line back.
  if (!site) return {true, 0, 0};
  LogAdmission admission = {true, 0, 0};
  if (Expired(*site, now)) {
    admission = {true, site->nHeld, site->iHeldLevel};
    *site = SiteCount{fmt, now, 0, 0, 0};
  }
  if (++site->nCount > kLogSiteBurst) {
    site->nHeld++;
    site->iHeldLevel = level;
    admission.bEmit = false;
  }
  return admission;
}
