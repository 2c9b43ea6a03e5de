// What the Ethernet and UDP channels' printf functions share: the text
// without prefix and level, limited per call site and escaped.
#include <cstdio>

#include "log_buffers.h"
#include "log_site_limit.h"
#include "log_state.h"

namespace {

struct ChannelJob {
  ChannelSend send;
  LogAdmission admission;
  const char *pFormat;
  va_list args;
};

void MakeChannelText(LogLineBuffers *buf, void *ctx) {
  ChannelJob *job = static_cast<ChannelJob *>(ctx);
  LogTextBuffers &text_buf = buf->text;
  if (job->admission.nSuppressed > 0) {
    int n = snprintf(text_buf.szRaw, sizeof text_buf.szRaw, kLogSuppressedFormat,
                     job->admission.nSuppressed);
    job->send(text_buf.szRaw, n);
  }
  size_t len = 0;
  const char *text = format_log_text(&text_buf, job->pFormat, job->args, &len);
  if (!text) return;
  job->send(text, static_cast<int>(len));
}

}  // namespace

void channel_printf(ChannelSend send, const char *fmt, va_list args) {
  LogAdmission admission = vz_log_admit(fmt, 0);
  if (!admission.bEmit) return;
  ChannelJob job{send, admission, fmt, {}};
  va_copy(job.args, args);
  with_log_buffers(MakeChannelText, &job);
  va_end(job.args);
}
