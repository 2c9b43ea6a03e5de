// CApipaHandle: the link-local fallback address (169.254.1xx.y) and its
// thread.
#ifndef LINKWARDEN_APIPA_HANDLE_H
#define LINKWARDEN_APIPA_HANDLE_H

class CApipaHandle {
 public:
  static CApipaHandle *Instance();
  static void DestroyInstance();
  virtual ~CApipaHandle();

  // Placeholder: completed with the link-local fallback.
  int UpdateApipaConfig();
  void TriggerApipa();
  void StopApipa();

 private:
  CApipaHandle();
  CApipaHandle(const CApipaHandle &) = delete;
  CApipaHandle &operator=(const CApipaHandle &) = delete;

  static CApipaHandle *s_pInstance;
};

#endif
