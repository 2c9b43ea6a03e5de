/* Ethernet log channel: one raw broadcast frame per log line. */
#ifndef RUNTIME_LOG_MAC_PROTOCOL_H
#define RUNTIME_LOG_MAC_PROTOCOL_H

#include "vzlog.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MAC_LOG_HEADER_SIZE 14
#define MAC_LOG_FRAME_SIZE (MAC_LOG_HEADER_SIZE + MAC_LOG_PAYLOAD_MAX)

typedef struct MacLogFrame {
  unsigned char aDest[6];
  unsigned char aSource[6];
  unsigned char aType[2]; /* big-endian */
  unsigned char aPayload[MAC_LOG_PAYLOAD_MAX];
} MacLogFrame;

typedef struct MacProtocolState {
  unsigned short usEthertype;
  int iOpened;
  int iSocket;
  MacLogFrame stTxFrame;
  MacLogFrame stRxFrame;
} MacProtocolState;

typedef struct MacProtocolOps {
  int (*mac_open)(struct MacProtocolOps *channel, unsigned short ethertype, const char *mac,
                  const char *ifname);
  int (*mac_recv)(struct MacProtocolOps *channel, void *buf, int size);
  int (*mac_send)(struct MacProtocolOps *channel, const void *data, int len);
  MacProtocolState *pState;
} MacProtocolOps;

int mac_open(MacProtocolOps *channel, unsigned short ethertype, const char *mac,
             const char *ifname);
int mac_recv(MacProtocolOps *channel, void *buf, int size);
int mac_send(MacProtocolOps *channel, const void *data, int len);

#ifdef __cplusplus
}
#endif

#endif
