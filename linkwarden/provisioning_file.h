// CProvisioningFile: writes option texts into the provisioning file
// "/tmp/provagent_url" for the provisioning agent, and tells the agent after
// each key written. A key whose text is already in the file is not written
// again, so a renewal with the same options leaves the file and the agent
// alone.
#ifndef LINKWARDEN_PROVISIONING_FILE_H
#define LINKWARDEN_PROVISIONING_FILE_H

#include <map>
#include <mutex>
#include <string>

constexpr const char *kProvisioningFile = "/tmp/provagent_url";
constexpr const char *kProvisioningSection = "DHCP";

class CProvisioningFile {
 public:
  // 1 written and the agent told, 0 the file holds it already, -1 the write
  // failed (logged; the agent is not told).
  int WriteOption(const char *key, const char *text);

 private:
  std::mutex m_mutex;  // one update of the file at a time, m_written
  std::map<std::string, std::string> m_written;
};

#endif
