#include "slateview.h"

#include "command_runner.h"
#include "run_pause.h"
#include "ipc.h"
#include "vzlog.h"

namespace {

const char *KillScript(int mode) {
  switch (mode) {
    case 1: return "/app/scripts/killapps_nofcgi.sh";
    case 2: return "/app/scripts/killapps_norelayagent.sh";
    case 3: return "/app/scripts/killapps_noprovagent.sh";
    default: return nullptr;
  }
}

}  // namespace

CSlateview::CSlateview() : m_iHandle(0), m_bAppsKilled(0), m_iKillMode(1) {
  vz_log_debug("CSlateview::CSlateview()");
}

CSlateview::~CSlateview() { Deinit(); }

int CSlateview::Init() { return 0; }

void CSlateview::Deinit() { m_iHandle = 0; }

int CSlateview::GetHandle() { return m_iHandle; }

void CSlateview::PrintVersion() {
  vz_log_info("\n\nInit %s, Version %s, Build at %s %s\n", "slateview", SLATEVIEW_VERSION, __DATE__, __TIME__);
}

int CSlateview::KillAppsOnce() {
  if (m_bAppsKilled) return 0;
  if (const char *script = KillScript(m_iKillMode)) cmd_run(script, 0, 0);
  upgrader_pause(1);
  m_bAppsKilled = 1;
  return 0;
}

int CSlateview::SetKillMode(int mode) {
  m_iKillMode = mode;
  return 0;
}

void CSlateview::Send(const char *name, int msg, int param1, int param2) {
  vz_log_debug("%s", name);
  KillAppsOnce();
  ipc_send(IPC_ID_UI_SERVER, msg, param1, param2, nullptr, 0);
}

void CSlateview::ShowUpgradingFailedInfo(int) {
  Send("ShowUpgradingFailedInfo", MSG_UI_SHOW_UPGRADE_INFO, 0, 0);
}

void CSlateview::ShowUpgradingExtInfo(int) {
  Send("ShowUpgradingExtInfo count", MSG_UI_SHOW_UPGRADE_INFO, 0, 0);
}

void CSlateview::ShowUpgradingExtInfo() { Send("ShowUpgradingExtInfo", MSG_UI_SHOW_UPGRADE_INFO, 0, 0); }

void CSlateview::ShowUpgradingFailedInfoWithID(int, int id) {
  Send("ShowUpgradingFailedInfoWithID", MSG_UI_SHOW_UPGRADE_INFO, id, 0);
}

void CSlateview::ShowUpgradingFailedInfoWithID(int, int id, int countdown) {
  Send("ShowUpgradingFailedInfoWithID", MSG_UI_SHOW_UPGRADE_INFO, id, countdown);
}

void CSlateview::ShowUpgradingProvagentFailedInfoWithID(int id) {
  Send("ShowUpgradingProvagentFailedInfoWithID", MSG_UI_SHOW_UPGRADE_INFO, id, 0);
}

void CSlateview::ShowUpgradingProvagent2FailedInfoWithID(int, int) {
  Send("ShowUpgradingProvagent2FailedInfoWithID", MSG_UI_SHOW_UPGRADE_INFO, 0, 0);
}

int CSlateview::SetUpgradingProgressBar(int percent) {
  Send("SetUpgradingProgressBar", MSG_UI_SET_PROGRESS, percent, 0);
  return 0;
}

int CSlateview::SetDownloadInfo() {
  Send("SetDownloadInfo", MSG_UI_SET_DOWNLOAD_INFO, 0, 0);
  return 0;
}

int CSlateview::ShowDownLoadFailed() {
  Send("ShowDownLoadFailed", MSG_UI_DOWNLOAD_FAILED, 0, 0);
  return 0;
}

int CSlateview::ShowDownLoadSuccessful() {
  Send("ShowDownLoadSuccessful", MSG_UI_DOWNLOAD_SUCCESSFUL, 0, 0);
  return 0;
}

void CSlateview::ShowInfo(int, int) { vz_log_debug("ShowInfo"); }

int CSlateview::ShowSecurityIdle(int) {
  vz_log_debug("secrity idle");
  return 0;
}

void CSlateview::EditIPDisplay(int) { vz_log_debug("EditIPDisplay"); }

int CSlateview::OpenUserSetting(int, int, int) {
  vz_log_debug("OpenUserSetting");
  return 0;
}
