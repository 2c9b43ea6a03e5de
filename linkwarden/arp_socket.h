// Packet sockets for ARP frames, close-on-exec, bound to one interface so
// that frames of other interfaces never reach them.
#ifndef LINKWARDEN_ARP_SOCKET_H
#define LINKWARDEN_ARP_SOCKET_H

#include "unique_fd.h"

// Not ok() when the socket cannot be opened or bound.
UniqueFd OpenArpSocket(int ifindex);

#endif
