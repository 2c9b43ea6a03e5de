// Client of the on-screen UI server (IPC id 210): progress bar and failure
// screen of a firmware upgrade. Stops the remaining applications once, before
// its first message.
#ifndef UPGRADER_UI_SLATEVIEW_H
#define UPGRADER_UI_SLATEVIEW_H

#define SLATEVIEW_VERSION "1.0.0.12"

#define MSG_UI_SHOW_UPGRADE_INFO 0x360001
#define MSG_UI_SET_PROGRESS 0x360002
#define MSG_UI_SET_DOWNLOAD_INFO 0x360003
#define MSG_UI_DOWNLOAD_FAILED 0x360004
#define MSG_UI_DOWNLOAD_SUCCESSFUL 0x360005

class CSlateview {
 public:
  CSlateview();
  ~CSlateview();
  CSlateview(const CSlateview &) = delete;
  CSlateview &operator=(const CSlateview &) = delete;

  int Init();
  void Deinit();
  int GetHandle();
  void PrintVersion();
  int KillAppsOnce();
  int SetKillMode(int mode);

  void ShowUpgradingFailedInfo(int unused);
  void ShowUpgradingExtInfo(int count);
  void ShowUpgradingExtInfo();
  void ShowUpgradingFailedInfoWithID(int unused, int id);
  void ShowUpgradingFailedInfoWithID(int unused, int id, int countdown);
  void ShowUpgradingProvagentFailedInfoWithID(int id);
  void ShowUpgradingProvagent2FailedInfoWithID(int unused1, int unused2);
  int SetUpgradingProgressBar(int percent);
  int SetDownloadInfo();
  int ShowDownLoadFailed();
  int ShowDownLoadSuccessful();

  void ShowInfo(int unused1, int unused2);
  int ShowSecurityIdle(int unused);
  void EditIPDisplay(int unused);
  int OpenUserSetting(int unused1, int unused2, int unused3);

 private:
  // Logs the caller's name, stops the applications once and sends to the UI server.
  void Send(const char *name, int msg, int param1, int param2);

  int m_iHandle;
  int m_bAppsKilled;
  int m_iKillMode;
};

#endif
