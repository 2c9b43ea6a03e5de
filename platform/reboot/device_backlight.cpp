#include <fcntl.h>
#include <sys/ioctl.h>

#include "device_reboot.h"
#include "device_root.h"
#include "unique_fd.h"

namespace {

constexpr unsigned long kSetBacklight = 0x40046704;

// The misc driver's backlight record: its tag word and the level.
struct BacklightRecord {
  int tag;
  int level;
};

}  // namespace

int device_set_backlight(int level) {
  UniqueFd misc(open(DevicePath("/dev/zumisc"), O_RDWR | O_CLOEXEC));
  if (!misc.ok()) return -1;
  BacklightRecord record{55000, level};
  return ioctl(misc.get(), kSetBacklight, &record) == 0 ? 0 : -2;
}
