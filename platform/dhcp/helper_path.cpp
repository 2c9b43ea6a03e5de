#include "helper_path.h"

#include <dlfcn.h>
#include <unistd.h>

std::string EventHelperPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&EventHelperPath), &info) == 0 || !info.dli_fname) {
    return "";
  }
  std::string library = info.dli_fname;
  size_t slash = library.rfind('/');
  std::string dir = slash == std::string::npos ? "." : library.substr(0, slash);
  std::string helper = dir + "/dhcp_event";
  return access(helper.c_str(), X_OK) == 0 ? helper : "";
}
