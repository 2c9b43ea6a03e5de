// The "nameserver" lines of a resolv.conf text.
#ifndef PLATFORM_DEVCTRL_RESOLV_CONF_H
#define PLATFORM_DEVCTRL_RESOLV_CONF_H

#include <cstddef>

// The address of the index-th (0-based) nameserver line that fits out;
// false (out empty) when there is no such line.
bool FindNameserver(const char *text, int index, char *out, size_t size);

#endif
