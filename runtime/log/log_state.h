// Process-wide state of the logging library, shared by its source files.
#ifndef RUNTIME_LOG_LOG_STATE_H
#define RUNTIME_LOG_LOG_STATE_H

#include <stdarg.h>

#include <atomic>

#include "vzlog.h"

// Any thread may log while vz_log_init runs: every field is atomic, the name
// character by character (the last one stays NUL).
struct VzLogState {
  std::atomic<int> iInited{0};
  std::atomic<char> szName[VZ_LOG_NAME_SIZE] = {};
  std::atomic<int> nPid{0};
  // Changed by any thread at any time; readers need no lock.
  std::atomic<int> iLevel{0};
};

VzLogState &vz_log_state();

// Ethernet channel hooks used by the writer and by vz_log_deinit.
void mac_channel_copy_line(const char *text, int len);
void mac_channel_release();

// UDP channel hook used by vz_log_deinit.
void udp_channel_close();

// Formats for a channel's printf (no prefix, no level test), limited per
// call site and escaped like every log line, and hands the text to send.
using ChannelSend = void (*)(const char *text, int len);
void channel_printf(ChannelSend send, const char *fmt, va_list args);

#endif
