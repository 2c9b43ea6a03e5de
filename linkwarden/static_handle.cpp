#include "static_handle.h"

#include "vzlog.h"

CStaticHandle *CStaticHandle::s_pInstance = nullptr;

CStaticHandle *CStaticHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CStaticHandle();
  return s_pInstance;
}

void CStaticHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CStaticHandle::CStaticHandle() {}

CStaticHandle::~CStaticHandle() {}

int CStaticHandle::SetStaticIP() {
  vz_log_debug("%s: static address not applied yet.", "SetStaticIP");
  return 0;
}

int CStaticHandle::SetSecondaryStaticIP() {
  vz_log_debug("%s: secondary address not applied yet.", "SetSecondaryStaticIP");
  return 0;
}
