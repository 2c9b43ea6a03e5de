// Where a printf format may be cut without leaving a conversion half done.
#ifndef RUNTIME_LOG_FORMAT_CUT_H
#define RUNTIME_LOG_FORMAT_CUT_H

#include <cstddef>

// The length of the longest start of fmt[0, len) that holds only whole
// conversions: a cut inside "%5.2f" or between the two signs of "%%" moves
// back to the '%' that began it. fmt need not be NUL-terminated at len.
size_t vz_log_format_cut(const char *fmt, size_t len);

#endif
