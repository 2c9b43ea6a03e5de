#include "apipa_handle.h"

#include "vzlog.h"

CApipaHandle *CApipaHandle::s_pInstance = nullptr;

CApipaHandle *CApipaHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CApipaHandle();
  return s_pInstance;
}

void CApipaHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CApipaHandle::CApipaHandle() {}

CApipaHandle::~CApipaHandle() {}

int CApipaHandle::UpdateApipaConfig() { return 0; }

void CApipaHandle::TriggerApipa() { vz_log_debug("%s: link-local fallback idle.", "TriggerApipa"); }

void CApipaHandle::StopApipa() { vz_log_debug("%s: link-local fallback idle.", "StopApipa"); }
