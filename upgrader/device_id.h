/* The device's identity from the board's misc driver. */
#ifndef UPGRADER_DEVICE_ID_H
#define UPGRADER_DEVICE_ID_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HW_ID_PATH "/proc/misc_zu0/hwid"
#define MCU_VER_PATH "/proc/misc_zu0/mcu_ver"
#define MCU_TYPE_NONE 0
#define MCU_TYPE_CS32F035 1
#define MCU_TYPE_UNKNOWN 255

/* Byte 0 is the hardware_version (always 41), byte 3 the board's number. */
typedef struct hw_version {
  uint8_t bytes[8];
} hw_version;

/* Fills the eight bytes from the hardware-id file (default 41.0.0.0.0.0.0.0). Returns 0. */
int read_hw_version(hw_version *version);

/* Stores bits 16 to 23 of the MCU-version number and returns 0; -1 (and the
 * integer unchanged) when the file cannot be opened. */
int read_mcu_type(int *mcu_type);

#ifdef __cplusplus
}
#endif

#endif
