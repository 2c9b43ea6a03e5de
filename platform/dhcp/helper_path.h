// Where the engine's event helper "dhcp_event" lives: the path that the
// build gave it, built into the engine.
#ifndef PLATFORM_DHCP_HELPER_PATH_H
#define PLATFORM_DHCP_HELPER_PATH_H

#include <string>

// The helper's path; empty when the helper is not an executable there.
std::string EventHelperPath();

#endif
