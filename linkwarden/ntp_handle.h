// CNtpHandle: the NTP cycle.
#ifndef LINKWARDEN_NTP_HANDLE_H
#define LINKWARDEN_NTP_HANDLE_H

class CNtpHandle {
 public:
  static CNtpHandle *Instance();
  static void DestroyInstance();
  virtual ~CNtpHandle();

  // Placeholder: completed with the NTP cycle.

 private:
  CNtpHandle();
  CNtpHandle(const CNtpHandle &) = delete;
  CNtpHandle &operator=(const CNtpHandle &) = delete;

  static CNtpHandle *s_pInstance;
};

#endif
