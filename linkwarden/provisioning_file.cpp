#include "provisioning_file.h"

#include "file_handle.h"
#include "message_handle.h"
#include "vzlib.h"
#include "vzlog.h"

int CProvisioningFile::WriteOption(const char *key, const char *text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Someone removed the file: everything is written again.
  if (!vz_file_exists(kProvisioningFile)) m_written.clear();
  auto known = m_written.find(key);
  if (known != m_written.end() && known->second == text) return 0;
  if (CFileHandle::Instance()->WriteDhcpOptionIni(kProvisioningSection, key, text) != 0) {
    vz_log_err("%s: %s not written to %s.", "WriteOption", key, kProvisioningFile);
    return -1;
  }
  m_written[key] = text;
  CMessageHandle::SendMsgToProvagent();
  return 1;
}
