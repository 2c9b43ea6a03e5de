// CDhcpHandle: the daemon's front to the DHCP engine. It initialises, starts
// and stops the engine for the interface that the daemon configures, and
// its callbacks put a lease on the interface and into the status keys.
#ifndef LINKWARDEN_DHCP_HANDLE_H
#define LINKWARDEN_DHCP_HANDLE_H

#include <stdint.h>

#include <atomic>

#include "dhcp_engine.h"
#include "provisioning_file.h"

// Timer id handed to kill_timer by StopDhcp; the daemon arms no DHCP timer,
// so it stays 0.
extern int g_iDhcpTimerId;
// The custom DHCP option code, 0 until set; read on the engine's thread.
extern std::atomic<uint8_t> g_byCustomOption;

class CDhcpHandle {
 public:
  static CDhcpHandle *Instance();
  static void DestroyInstance();
  virtual ~CDhcpHandle();

  // dhcp_init for the interface of GetIfName with the daemon's callbacks;
  // its result (0 on success).
  int InitDhcp();
  void StartDhcp();
  void StopDhcp();

  // The pending request belongs to the thread that set it.
  int SetPendingRequest(int id);
  int GetPendingRequest();
  // Also asks the engine to request the code from servers from its next
  // start on, and takes the current lease's value of it.
  int SetCustomOptionCode(uint8_t code);
  // Asks the engine for one option (low byte of code, 1 to 254); 0.
  int RequestDhcpOption(int code);

  // Engine callbacks.
  static void get_ip_callback_ex(const char *ip, const char *mask, const char *gateway,
                                 const char *dns);
  static void get_option_callback(int code, char *value);
  static void OnDhcpFailed();
  static void renew_failed_callback();
  static void dns_callback(const char *dns1, const char *dns2);
  // server and ip in network byte order.
  static void get_ip_callback(uint32_t server, uint32_t ip);

 private:
  CDhcpHandle();
  CDhcpHandle(const CDhcpHandle &) = delete;
  CDhcpHandle &operator=(const CDhcpHandle &) = delete;

  // The request is being served on this thread (the engine answers a
  // request on the thread that asked).
  bool IsRequestThread();

  static CDhcpHandle *s_pInstance;

  std::atomic<int> m_iPendingRequest;
  DhcpCallbacks m_callbacks;
  std::atomic<int> m_iRequestThread;  // thread id of the pending request
  CProvisioningFile m_provisioningFile;
};

#endif
