// One dhcp_init ... dhcp_end span of the engine: the event socket and the
// thread that reads it, the DHCP client process and the current lease's
// options.
#ifndef PLATFORM_DHCP_ENGINE_SESSION_H
#define PLATFORM_DHCP_ENGINE_SESSION_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client_process.h"
#include "dhcp_engine.h"
#include "event_socket.h"
#include "lease_tracker.h"
#include "lease_values.h"
#include "unique_fd.h"

struct SessionConfig {
  std::string ifname;
  int discover_timeout = 0;
  int discover_retries = 0;
  bool request_options = false;
  DhcpCallbacks *callbacks = nullptr;  // the caller's record, kept until Close
};

class EngineSession : public std::enable_shared_from_this<EngineSession> {
 public:
  // Binds the event socket and starts the "dhcp_engine" thread; nullptr on
  // failure.
  static std::shared_ptr<EngineSession> Open(const SessionConfig &config);
  ~EngineSession();

  // Starts the client, asking also for extra_codes (with request_options).
  int Start(const std::vector<int> &extra_codes);
  // Stops the client; its later events are ignored and the lease is gone.
  void StopClient();
  // StopClient, then ends the thread (joined, or left to end by itself
  // when called from one of its callbacks).
  void Close();

  // Calls pfnGetOption on this thread for each code the lease carries.
  int DeliverOptions(const unsigned char *codes, int count);

 private:
  explicit EngineSession(const SessionConfig &config);
  bool Bind();
  void Run();
  void Handle(const char *data, size_t len);
  void ReportLease(const LeaseValues &lease);
  void SetOptions(unsigned long token, std::vector<LeaseOption> options);
  int SpawnClient(const std::vector<int> &codes);

  const SessionConfig config_;
  EventSocket socket_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::thread thread_;

  std::mutex mutex_;  // client_, token_, options_
  ClientProcess client_;
  std::atomic<unsigned long> token_{0};  // events of the running client; 0: none
  unsigned long next_token_ = 0;
  std::vector<LeaseOption> options_;

  // Used by the engine thread only.
  LeaseTracker tracker_;
  unsigned long tracker_token_ = 0;
};

#endif
