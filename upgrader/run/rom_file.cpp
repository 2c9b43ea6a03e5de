#include "rom_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "vzlog.h"

bool RomFile::Map(const char *path) {
  // The file must exist: nothing is created, so no creation mode.
  fd_.reset(open(path, O_RDWR | O_CLOEXEC));
  if (!fd_.ok()) {
    vz_log_err("%s File open failed!\n", path);
    return false;
  }
  struct stat st;
  void *map = MAP_FAILED;
  if (fstat(fd_.get(), &st) == 0 && st.st_size > 0)
    map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
  if (map == MAP_FAILED) {
    vz_log_err("memory map failed!\n");
    return false;
  }
  data_ = static_cast<uint8_t *>(map);
  size_ = static_cast<uint64_t>(st.st_size);
  vz_log_debug("start:%x \n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(data_)));
  return true;
}

void RomFile::Release() {
  if (data_) munmap(data_, static_cast<size_t>(size_));
  data_ = nullptr;
  size_ = 0;
  fd_.reset();
}
