// Process-wide state of the logging library, shared by its source files.
#ifndef RUNTIME_LOG_LOG_STATE_H
#define RUNTIME_LOG_LOG_STATE_H

#include <atomic>

#include "vzlog.h"

struct VzLogState {
  std::atomic<int> iInited{0};
  char szName[VZ_LOG_NAME_SIZE] = {};
  int nPid = 0;
  // Changed by any thread at any time; readers need no lock.
  std::atomic<int> iLevel{0};
};

VzLogState &vz_log_state();

// Ethernet channel hooks used by the writer and by vz_log_deinit.
void mac_channel_copy_line(const char *text, int len);
void mac_channel_release();

// UDP channel hook used by vz_log_deinit.
void udp_channel_close();

#endif
