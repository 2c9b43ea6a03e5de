// CIpConflictHandle: the IP-conflict watch. Its thread "IPconflict" reads
// every ARP frame on the interface the daemon configures. A conflict belongs
// to the address in 29/21: every host of another MAC that claims it (an ARP
// request or reply from it) takes part, is reported (state 2) and answered
// with the device's own MAC and address, at most once per 10 s on the
// interface. It ends when each of them showed another address, or when none
// claimed it for 10 s and a probe of the address stays unanswered.
#ifndef LINKWARDEN_IPCONFLICT_HANDLE_H
#define LINKWARDEN_IPCONFLICT_HANDLE_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "arp_frame.h"
#include "arp_socket.h"
#include "ipconflict_report.h"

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

  struct Claimant {
    unsigned char byMac[kMacSize];
    int64_t lLastMs;
  };

  void WatchLoop();
  bool OpenSocket(bool *reported);
  int DrainFrames();
  void ReadBatchIp();
  bool MayMatter(const unsigned char *frame, size_t len) const;
  bool OwnAddressUsable() const;
  bool IsOwnMac(const char *mac) const;
  void ForgetOnAddressChange();
  void OnClaim(const ArpFields &fields, const char *mac, const unsigned char *frame, int64_t now);
  void OnOtherAddress(const ArpFields &fields, const char *mac, int64_t now);
  void EndConflict(const char *mac, int64_t now);
  void CheckSilence(int64_t now);
  int FindClaimant(const unsigned char *mac) const;
  void AddClaimant(const unsigned char *mac, int64_t now);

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
  char m_szConflictIp[48];   // the own address the conflict is about
  CArpSocket m_sock;         // watches, defends and probes the interface
  uint32_t m_nBatchIp;       // 29/21 as read for the frames of one batch; 0 none
  int64_t m_lLastDefenceMs;  // the interface's last defence frame (monotonic)
  int64_t m_lLastClaimMs;    // the last frame that claimed the address
  int64_t m_lProbeSentMs;    // the probe of the own address after a silence; 0 none
  Claimant m_claimants[8];   // the hosts that take part in the conflict
  int m_nClaimants;
  CIpConflictReport m_report;
};

#endif
