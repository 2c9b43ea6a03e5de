// The ROM file of file mode, mapped whole; unmapped and closed when the run
// lets it go.
#ifndef UPGRADER_RUN_ROM_FILE_H
#define UPGRADER_RUN_ROM_FILE_H

#include <cstdint>

#include "unique_fd.h"

class RomFile {
 public:
  RomFile() = default;
  ~RomFile() { Release(); }
  RomFile(const RomFile &) = delete;
  RomFile &operator=(const RomFile &) = delete;
  // Opens the file read-write and maps it whole; false after logging why.
  bool Map(const char *path);
  void Release();
  uint8_t *data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  UniqueFd fd_;
  uint8_t *data_ = nullptr;
  uint64_t size_ = 0;
};

#endif
