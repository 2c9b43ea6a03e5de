// CIpConflictReport: what the panel is told about one conflict. A conflict
// that comes back within 10 s of its end is the same conflict: each of its
// states 2 and 1 is broadcast (with its log line) at most once per 10 s, and
// a state held back goes out when its 10 s have passed, if still true.
#ifndef LINKWARDEN_IPCONFLICT_REPORT_H
#define LINKWARDEN_IPCONFLICT_REPORT_H

#include <stdint.h>

class CFileHandle;

class CIpConflictReport {
 public:
  explicit CIpConflictReport(CFileHandle *file) : m_pFile(file) { Forget(); }

  // A conflict starts, mac the host that claims the address (MAC text).
  void Started(const char *mac, int64_t nowMs);
  // The conflict ended, mac the host that showed another address.
  void Ended(const char *mac, int64_t nowMs);
  // Sends a state held back once its time has come.
  void Tick(int64_t nowMs);
  // The own address changed: the next conflict is a new one.
  void Forget();

 private:
  void Show(int state, const char *mac, int64_t nowMs);

  CFileHandle *m_pFile;
  int m_nShown;    // last state broadcast for this conflict, or -1
  int m_nPending;  // state held back, or -1
  char m_szPendingMac[64];
  int64_t m_lShownMs[2];  // when 2 and 1 were last broadcast
  int64_t m_lEndMs;       // when the conflict last ended
  bool m_bEnded;
};

#endif
