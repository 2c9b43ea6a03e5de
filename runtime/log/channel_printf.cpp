// What the Ethernet and UDP channels' printf functions share: the text
// without prefix and level, limited per call site and escaped.
#include <cstdio>

#include "log_site_limit.h"
#include "log_state.h"
#include "log_text.h"

void channel_printf(ChannelSend send, const char *fmt, va_list args) {
  LogAdmission admission = vz_log_admit(fmt, 0);
  if (!admission.bEmit) return;
  LogTextBuffers buf;
  if (admission.nSuppressed > 0) {
    int n = snprintf(buf.szRaw, sizeof buf.szRaw, kLogSuppressedFormat, admission.nSuppressed);
    send(buf.szRaw, n);
  }
  size_t len = 0;
  const char *text = format_log_text(&buf, fmt, args, &len);
  if (!text) return;
  send(text, static_cast<int>(len));
}
