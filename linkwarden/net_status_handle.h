// CNetStatusHandle: watches the wired link on the thread "net_status" and
// turns link changes into network states and network work.
#ifndef LINKWARDEN_NET_STATUS_HANDLE_H
#define LINKWARDEN_NET_STATUS_HANDLE_H

#include <atomic>

class CNetStatusHandle {
 public:
  static CNetStatusHandle *Instance();
  static void DestroyInstance();
  virtual ~CNetStatusHandle();

  // Values of the wired link state m_iLastLinkStatus (an int, as the link
  // reads and IsNetworkOn give it).
  enum LinkStatus : int { kNotPolled = -1, kLinkDown = 0, kLinkUp = 1 };

  // The wired-link loop; returns the quit flag once it is set.
  int Run();
  // With Wi-Fi primary the Wi-Fi link state (1, 0 or 3), else the wired
  // link of the last pass (a LinkStatus). Only 0 (kLinkDown) means off.
  int IsNetworkOn();

  // One pass with the wired side primary, for the link just read. Returns 1
  // when the loop should wait 500 ms and report a heartbeat, 0 when the next
  // pass follows at once.
  int HandleWiredLink(int link);
  // One pass with Wi-Fi primary, for the link read after its 500 ms wait.
  void HandleWifiModeLink(int link);

 private:
  CNetStatusHandle();
  CNetStatusHandle(const CNetStatusHandle &) = delete;
  CNetStatusHandle &operator=(const CNetStatusHandle &) = delete;

  void OnWiredLinkUp();
  void OnWiredLinkDown();

  static CNetStatusHandle *s_pInstance;

  std::atomic<int> m_iLastLinkStatus;
  char m_szSavedIp[48];
  int m_bIpSaved;
  int m_iLastWifiModeLink;
};

#endif
