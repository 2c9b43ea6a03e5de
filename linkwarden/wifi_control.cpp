#include "wifi_control.h"

CWifiControl *CWifiControl::s_pInstance = nullptr;

CWifiControl *CWifiControl::Instance() {
  if (!s_pInstance) s_pInstance = new CWifiControl();
  return s_pInstance;
}

void CWifiControl::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CWifiControl::CWifiControl() {}

CWifiControl::~CWifiControl() {}

int CWifiControl::OnMessage(unsigned int, int, int, const char *, int) { return 0; }

int CWifiControl::StartWifi() { return 1; }

void CWifiControl::StopWifi() {}

int CWifiControl::HandleNetworkSetting(int, int) { return 0; }

void CWifiControl::ResetWifiNetStatus() {}

int CWifiControl::GetWifiLinkStatus() { return 0; }

void CWifiControl::WifiWatchdogTick() {}
