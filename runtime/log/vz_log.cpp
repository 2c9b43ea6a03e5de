// Levelled logging to syslog with the "<name> pid<pid>,tid<tid>,l<level>: " prefix.
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>

#include "device_root.h"
#include "format_cut.h"
#include "log_buffers.h"
#include "log_site_limit.h"
#include "log_state.h"

VzLogState &vz_log_state() {
  static VzLogState state;
  return state;
}

namespace {

int KernelThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

// Host builds keep a copy of each line for tests; a no-op on the device.
void CaptureLine(int level, const char *text, char (&line)[VZ_LOG_LINE_SIZE + 16]) {
  if (!devroot_get()) return;
  snprintf(line, sizeof line, "%d %s", level, text);
  devroot_append_line("/var/log/messages", line);
}

void StoreName(VzLogState &state, const char *name) {
  size_t i = 0;
  for (; name && name[i] && i + 1 < VZ_LOG_NAME_SIZE; i++) state.szName[i].store(name[i]);
  for (; i < VZ_LOG_NAME_SIZE; i++) state.szName[i].store('\0');
}

void LoadName(const VzLogState &state, char (&name)[VZ_LOG_NAME_SIZE]) {
  for (size_t i = 0; i < VZ_LOG_NAME_SIZE; i++) {
    name[i] = state.szName[i].load(std::memory_order_relaxed);
  }
  name[VZ_LOG_NAME_SIZE - 1] = '\0';
}

bool Emits(int level, const char *fmt) {
  return vz_log_state().iLevel.load(std::memory_order_relaxed) >= level && fmt && fmt[0];
}

struct LineJob {
  int iLevel;
  const char *pFormat;
  va_list args;
};

// Every output gets the same line: prefixed, expanded, escaped.
void MakeLine(LogLineBuffers *buf, void *ctx) {
  LineJob *job = static_cast<LineJob *>(ctx);
  const VzLogState &state = vz_log_state();
  char name[VZ_LOG_NAME_SIZE];
  LoadName(state, name);
  char *prefixed = buf->szPrefixed;
  const int size = static_cast<int>(sizeof buf->szPrefixed);
  int cut = snprintf(prefixed, size, "%s pid%d,tid%d,l%d: %s", name,
                     state.nPid.load(std::memory_order_relaxed), KernelThreadId(), job->iLevel,
                     job->pFormat);
  // A conversion cut in half would fail the whole expansion and lose the line.
  if (cut >= size) prefixed[vz_log_format_cut(prefixed, size - 1)] = '\0';

  size_t len = 0;
  const char *text = format_log_text(&buf->text, prefixed, job->args, &len);
  if (!text) return;

  mac_channel_copy_line(text, static_cast<int>(len));
  // The text is already expanded; "%s" keeps syslog from expanding it again.
  syslog(job->iLevel, "%s", text);
  CaptureLine(job->iLevel, text, buf->szCaptured);
}

void WriteLineV(int level, const char *fmt, va_list args) {
  LineJob job{level, fmt, {}};
  va_copy(job.args, args);
  with_log_buffers(MakeLine, &job);
  va_end(job.args);
}

void WriteLine(int level, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  WriteLineV(level, fmt, args);
  va_end(args);
}

}  // namespace

#define VZ_LOG_LEVEL_FUNCTION(func, level) \
  void func(const char *fmt, ...) {        \
    if (!Emits(level, fmt)) return;        \
    va_list args;                          \
    va_start(args, fmt);                   \
    vz_log_write(level, fmt, args);        \
    va_end(args);                          \
  }

extern "C" {

int vz_log_init(const char *name, int level) {
  VzLogState &state = vz_log_state();
  if (state.iInited.exchange(1)) return 0;
  closelog();
  StoreName(state, name);
  state.iLevel.store(level);
  state.nPid.store(static_cast<int>(getpid()));
  openlog("", LOG_NDELAY, LOG_USER);
  return 0;
}

void vz_log_deinit(void) {
  VzLogState &state = vz_log_state();
  if (!state.iInited.exchange(0)) return;
  closelog();
  udp_channel_close();
  mac_channel_release();
}

void vz_log_reset_level(int level) { vz_log_state().iLevel.store(level); }

VZ_LOG_LEVEL_FUNCTION(vz_log_debug, LOG_DEBUG)
VZ_LOG_LEVEL_FUNCTION(vz_log_info, LOG_INFO)
VZ_LOG_LEVEL_FUNCTION(vz_log_notice, LOG_NOTICE)
VZ_LOG_LEVEL_FUNCTION(vz_log_warn, LOG_WARNING)
VZ_LOG_LEVEL_FUNCTION(vz_log_err, LOG_ERR)
VZ_LOG_LEVEL_FUNCTION(vz_log_crit, LOG_CRIT)
VZ_LOG_LEVEL_FUNCTION(vz_log_alert, LOG_ALERT)
VZ_LOG_LEVEL_FUNCTION(vz_log_emerg, LOG_EMERG)

void vz_log_write(int level, const char *fmt, va_list args) {
  if (!fmt || !fmt[0]) return;
  LogAdmission admission = vz_log_admit(fmt, level);
  if (!admission.bEmit) return;
  if (admission.nSuppressed > 0) {
    WriteLine(admission.iSuppressedLevel, kLogSuppressedFormat, admission.nSuppressed);
  }
  va_list pass;
  va_copy(pass, args);
  WriteLineV(level, fmt, pass);
  va_end(pass);
}

}  // extern "C"
