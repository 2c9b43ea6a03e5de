#include "dst_handle.h"

CDstHandle *CDstHandle::s_pInstance = nullptr;

CDstHandle *CDstHandle::Instance() {
  if (!s_pInstance) s_pInstance = new CDstHandle();
  return s_pInstance;
}

void CDstHandle::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CDstHandle::CDstHandle() {}

CDstHandle::~CDstHandle() {}
