#include "ipconflict_handle.h"

CIpConflictHandle *CIpConflictHandle::s_pInstance = nullptr;

CIpConflictHandle *CIpConflictHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CIpConflictHandle();
  return s_pInstance;
}

void CIpConflictHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CIpConflictHandle::CIpConflictHandle() {}

CIpConflictHandle::~CIpConflictHandle() {}

int CIpConflictHandle::StartIpConflictCheck() { return 0; }

int CIpConflictHandle::StopIpConflictCheck() { return 0; }
