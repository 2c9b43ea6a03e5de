#include "proc_text.h"

#include <fcntl.h>
#include <unistd.h>

#include "unique_fd.h"

std::string ProcText(const std::string &path) {
  std::string text;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return text;
  char buf[1024];
  for (ssize_t n; (n = read(fd.get(), buf, sizeof buf)) > 0;) {
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}
