// Where the engine's event helper "dhcp_event" lives: beside this library.
#ifndef PLATFORM_DHCP_HELPER_PATH_H
#define PLATFORM_DHCP_HELPER_PATH_H

#include <string>

// The helper's path; empty when the library's own path is unknown or the
// helper is not an executable there.
std::string EventHelperPath();

#endif
