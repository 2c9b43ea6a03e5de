// CIpConflictHandle: the IP-conflict watch (ARP listener thread "IPconflict").
#ifndef LINKWARDEN_IPCONFLICT_HANDLE_H
#define LINKWARDEN_IPCONFLICT_HANDLE_H

class CIpConflictHandle {
 public:
  static CIpConflictHandle *Instance();
  static void DestroyInstance();
  virtual ~CIpConflictHandle();

  // Placeholder: completed with the IP-conflict watch.
  int StartIpConflictCheck();
  int StopIpConflictCheck();

 private:
  CIpConflictHandle();
  CIpConflictHandle(const CIpConflictHandle &) = delete;
  CIpConflictHandle &operator=(const CIpConflictHandle &) = delete;

  static CIpConflictHandle *s_pInstance;
};

#endif
