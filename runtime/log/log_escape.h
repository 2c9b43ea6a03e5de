// Control bytes of a log text written as escapes, so that no outside text
// can end a line or start one of its own.
#ifndef RUNTIME_LOG_LOG_ESCAPE_H
#define RUNTIME_LOG_LOG_ESCAPE_H

#include <cstddef>

// The text as every output carries it: each byte below 0x20 and 0x7F as
// "\n", "\r", "\t" or "\xHH", except one newline that ends the text; every
// other byte as it is. Returns text itself when nothing needs an escape,
// else buf (size at least 1; NUL-terminated, at most size - 1 bytes, cut
// before an escape that would not fit whole). *len is the text's length,
// then the result's.
const char *vz_log_escape(const char *text, size_t *len, char *buf, size_t size);

#endif
