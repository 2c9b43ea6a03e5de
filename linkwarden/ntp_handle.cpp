#include "ntp_handle.h"

CNtpHandle *CNtpHandle::s_pInstance = nullptr;

CNtpHandle *CNtpHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CNtpHandle();
  return s_pInstance;
}

void CNtpHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CNtpHandle::CNtpHandle() {}

CNtpHandle::~CNtpHandle() {}
