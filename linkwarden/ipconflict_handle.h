// CIpConflictHandle: the IP-conflict watch. Its thread "IPconflict" reads
// every ARP frame on the interface the daemon configures; a host of another
// MAC that claims the address in 29/21 is reported (state 2) and answered
// with the device's own MAC and address until it shows another address.
#ifndef LINKWARDEN_IPCONFLICT_HANDLE_H
#define LINKWARDEN_IPCONFLICT_HANDLE_H

#include <pthread.h>
#include <stddef.h>

#include <atomic>

class CFileHandle;

class CIpConflictHandle {
 public:
  static CIpConflictHandle *Instance();
  // Stops the watch (joining its thread) and deletes the object.
  static void DestroyInstance();
  ~CIpConflictHandle();

  // 0 started, -1 already running.
  int StartIpConflictCheck();
  void StartCheckThread();
  // Ends the watch and waits for its thread; 0.
  int StopIpConflictCheck();
  static void *IpConflictCheckThread(void *handle);

  // The conflict state machine for one received frame of len bytes.
  void HandleRecvBuffer(const unsigned char *frame, size_t len);
  // One defence frame against frame; bytes sent, or -1.
  int ReplyArp(const unsigned char *frame);
  // Index of m_szIfName, or -1; refreshes the device's MAC.
  int GetIFaceIndex();
  // Follows a change of GetIfName: 1 changed, 0 not.
  int RefreshIfName();
  int IsIpConflict(const char *mac, const char *ip);
  int IsConflictEliminated(const char *mac, const char *ip);
  // 29/21, re-read.
  char *GetCurrentIp();
  // Appends "AA:BB:..." of count bytes to text; 0 or -1.
  static int GetMacAddrStrFromByte(const unsigned char *bytes, int count, char *text, int size);
  // Six hexadecimal pairs separated by colons into bytes; 0, or -1 for any
  // other text (bytes then unchanged).
  static int GetMacAddrByteFromStr(const char *text, int len, unsigned char *bytes, int count);

 private:
  CIpConflictHandle();
  CIpConflictHandle(const CIpConflictHandle &) = delete;
  CIpConflictHandle &operator=(const CIpConflictHandle &) = delete;

  void WatchLoop();
  int DrainFrames(int fd);
  bool OwnAddressUsable() const;
  bool IsOwnMac(const char *mac) const;
  void ForgetOnAddressChange();

  static CIpConflictHandle *s_pInstance;

  CFileHandle *m_pFile;
  std::atomic<int> m_bStopped;
  char m_szIfName[16];
  char m_szConflictMac[64];
  char m_szCurIp[48];
  char m_szLocalMac[64];
  int m_bConflict;
  pthread_t m_thread;
  bool m_bThreadStarted;  // only the main thread reads and writes it

  unsigned char m_byLocalMac[6];
  char m_szConflictIp[48];  // the own address the conflict is about
  long m_lLastDefenceMs;    // monotonic time of the last defence frame
};

#endif
