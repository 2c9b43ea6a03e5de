// CDstHandle: the daylight-saving rules.
#ifndef LINKWARDEN_DST_HANDLE_H
#define LINKWARDEN_DST_HANDLE_H

class CDstHandle {
 public:
  static CDstHandle *Instance();
  static void DestroyInstance();
  virtual ~CDstHandle();

  // Placeholder: completed with the daylight-saving rules.

 private:
  CDstHandle();
  CDstHandle(const CDstHandle &) = delete;
  CDstHandle &operator=(const CDstHandle &) = delete;

  static CDstHandle *s_pInstance;
};

#endif
