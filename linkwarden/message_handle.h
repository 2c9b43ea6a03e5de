// CMessageHandle: the daemon's internal message queue with its one consumer
// thread "msg_handle", the dispatcher of queued work, the network-setting
// orchestration and the daemon's IPC senders.
#ifndef LINKWARDEN_MESSAGE_HANDLE_H
#define LINKWARDEN_MESSAGE_HANDLE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "linkwarden_msg.h"

// Set to 1 when the queue is created and when automatic time is switched on;
// while 1 the next NTP result is announced.
extern std::atomic<int> g_bFirstNtpSync;

// One queued message, owned by the queue. data is a private copy of
// nDataLen bytes followed by a NUL (so a text is always terminated), or
// null when the message had no data.
struct MsgNode {
  uint32_t id;
  int32_t wParam;
  int32_t lParam;
  char *data;
  int32_t nDataLen;
  MsgNode *next;
};

// A copy of one queued message, head first (see QueuedMsgs).
struct QueuedMsg {
  uint32_t id;
  int32_t wParam;
  int32_t lParam;
  std::string data;
};

// A condition variable with its own mutex, created and destroyed with the
// queue; nothing waits on it.
class CMsgCond {
 public:
  void Signal();
  void Wait();
  void SetTimeout(int) {}

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
};

class CMessageHandle {
 public:
  static CMessageHandle *Instance();
  static void DestroyInstance();
  virtual ~CMessageHandle();

  // Queue. PostMsg is callable from any thread; a message whose id counts
  // as queued already (IsMsgExist) is dropped.
  void PostMsg(unsigned int id, int wParam, int lParam, const void *data, int size);
  // 1 when a message with this id (for an option request: also with these
  // parameters) stands before every queued tick; ticks and the Wi-Fi
  // agent's reports never count. Queue mutex held.
  int IsMsgExist(unsigned int id, int wParam, int lParam);
  void DispatchMsgs();
  // The queue thread's loop; returns the quit flag once it is set.
  int Run();
  // data holds len bytes followed by a NUL, or is null (len 0).
  void HandleMsg(unsigned int id, int wParam, int lParam, const char *data, int len);
  // A section changed by another program; -1 when no queue exists, else 0.
  static int OnConfigChanged(int from, int section);
  // The queued messages, head first.
  std::vector<QueuedMsg> QueuedMsgs();

  // Network-setting orchestration (queue thread only).
  void HandleNetworkSetting();
  void HandleWiredNetworkSetting();
  void SetNetwork();
  void HandleProvagentSetting();
  void OnDhcpOptionRequest(int requestId, int optionCode);

  // Senders; each returns what ipc_send/ipc_broadcast returned, or -1 for a
  // null text.
  static int SendStatusChangeMsg(int state);
  static int SendSecondaryNicStatusChangeMsg(int state);
  static int SendMsgToProvagent();
  static int OnRecvOutboundProxyMsg(int requestId, int index, const char *text, int len);
  static int SendIpConflictMsg(const char *text, int len);
  static int SendConfigChangedMsg();

  // Logs the network state and the status addresses at debug level.
  static void DumpNetStatus();

  static int GetFirstNtpSync();
  static void SetFirstNtpSync(int value);

 private:
  CMessageHandle();
  CMessageHandle(const CMessageHandle &) = delete;
  CMessageHandle &operator=(const CMessageHandle &) = delete;

  static CMessageHandle *s_pInstance;

  std::atomic<int> m_iHasMsg;
  MsgNode *m_pMsgHead;
  std::unique_ptr<std::mutex> m_pMsgMutex;
  std::unique_ptr<CMsgCond> m_pCond;
};

#endif
