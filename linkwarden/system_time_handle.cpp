#include "system_time_handle.h"

#include "dst_handle.h"
#include "ntp_handle.h"

CSystemTimeHandle *CSystemTimeHandle::s_pInstance = nullptr;

CSystemTimeHandle *CSystemTimeHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CSystemTimeHandle();
  return s_pInstance;
}

void CSystemTimeHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CSystemTimeHandle::CSystemTimeHandle() {}

CSystemTimeHandle::~CSystemTimeHandle() {}

void CSystemTimeHandle::LoadTimeSettings() {
  CNtpHandle::Instance();
  CDstHandle::Instance();
}

void CSystemTimeHandle::SetTimeInfo() {}

void CSystemTimeHandle::HandleTimerBase() {}

void CSystemTimeHandle::OnTimeZoneChanged() {}

void CSystemTimeHandle::OnNetworkAddressChanged() {}
