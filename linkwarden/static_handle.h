// CStaticHandle: the static LAN address on the wired side and the secondary
// address on the wired port while Wi-Fi is primary.
#ifndef LINKWARDEN_STATIC_HANDLE_H
#define LINKWARDEN_STATIC_HANDLE_H

class CStaticHandle {
 public:
  static CStaticHandle *Instance();
  static void DestroyInstance();
  virtual ~CStaticHandle();

  // No result that callers use (0).
  int SetStaticIP();
  int SetSecondaryStaticIP();

 private:
  CStaticHandle();
  CStaticHandle(const CStaticHandle &) = delete;
  CStaticHandle &operator=(const CStaticHandle &) = delete;

  static CStaticHandle *s_pInstance;
};

#endif
