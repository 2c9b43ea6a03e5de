/* libipc: short messages between the device's programs by IPC id, one
 * frame per Unix-domain stream connection to /var/ipc/<id>. Usable from C
 * and C++. */
#ifndef RUNTIME_IPC_IPC_H
#define RUNTIME_IPC_IPC_H

#ifdef __cplusplus
extern "C" {
#endif

#define IPC_DATA_MAX 3072
#define IPC_HEADER_SIZE 20
#define IPC_FRAME_MAX (IPC_HEADER_SIZE + IPC_DATA_MAX)
#define IPC_BROADCAST_END 204

#define IPC_ID_PANELAPP 2
#define IPC_ID_AUX_PEER 3
#define IPC_ID_LINKWARDEN 4
#define IPC_ID_TASKKEEPER 6
#define IPC_ID_RELAYAGENT 7
#define IPC_ID_UPGRADER 65
#define IPC_ID_PROVAGENT 66
#define IPC_ID_WPA 70
#define IPC_ID_DEBUG 101
#define IPC_ID_UI_SERVER 210

/* One frame, host byte order. len counts the whole frame, header included. */
typedef struct ipc_msg {
  int len;
  int id;
  int from;
  int param1;
  int param2;
  char data[];
} ipc_msg;

/* Runs on the reader thread; msg is freed when it returns. */
typedef void (*ipc_callback)(ipc_msg *msg, void *user);

int ipc_register(int id);
int ipc_run(ipc_callback cb, void *user);
int ipc_unregister(void);
int ipc_send(int to, int id, int param1, int param2, const void *data, int len);
int ipc_broadcast(int id, int param1, int param2, const void *data, int len);
int get_quitflag(void);
void set_quitflag(int v);
void ipc_show_version(void);

/* Reader thread entry; arg is the listening socket. */
void *IPCread_thread(void *arg);

#ifdef __cplusplus
}
#endif

#endif
