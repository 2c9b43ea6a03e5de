// A log text as every output carries it: formatted, cut and escaped.
#ifndef RUNTIME_LOG_LOG_TEXT_H
#define RUNTIME_LOG_LOG_TEXT_H

#include <stdarg.h>

#include <cstddef>

#include "vzlog.h"

struct LogTextBuffers {
  char szRaw[VZ_LOG_LINE_SIZE];
  char szEscaped[VZ_LOG_LINE_SIZE];
};

// fmt expanded with args (cut at 4095 characters), then escaped; the text
// lies in one of the buffers and *len is its length. Null when the
// expansion failed.
const char *format_log_text(LogTextBuffers *buf, const char *fmt, va_list args, size_t *len);

#endif
