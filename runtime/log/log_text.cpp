#include "log_text.h"

#include <cstdio>

#include "log_escape.h"

const char *format_log_text(LogTextBuffers *buf, const char *fmt, va_list args, size_t *len) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int formatted = vsnprintf(buf->szRaw, sizeof buf->szRaw, fmt, args);
#pragma GCC diagnostic pop
  if (formatted < 0) return nullptr;
  *len = formatted < static_cast<int>(sizeof buf->szRaw) ? static_cast<size_t>(formatted)
                                                         : sizeof buf->szRaw - 1;
  return vz_log_escape(buf->szRaw, len, buf->szEscaped, sizeof buf->szEscaped);
}
