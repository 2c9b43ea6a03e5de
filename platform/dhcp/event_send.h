// Sending side of the engine's event socket (used by the event helper).
#ifndef PLATFORM_DHCP_EVENT_SEND_H
#define PLATFORM_DHCP_EVENT_SEND_H

#include <string>

// Sends one datagram to the socket at host_path; false on failure.
bool SendEventDatagram(const char *host_path, const std::string &data);

#endif
