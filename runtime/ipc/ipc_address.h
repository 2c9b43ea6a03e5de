// Socket address of an IPC id: /var/ipc/<id> as this machine sees it.
#ifndef RUNTIME_IPC_IPC_ADDRESS_H
#define RUNTIME_IPC_IPC_ADDRESS_H

#include <sys/socket.h>
#include <sys/un.h>

// Fills addr for the id. Returns 0, or -1 with errno ENAMETOOLONG when the
// mapped path does not fit the 108-byte path field.
int ipc_make_address(int id, struct sockaddr_un *addr);

#endif
