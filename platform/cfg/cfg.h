/* Configuration store: integer and string values named by (section, key).
 *
 * A set is seen at once by every process; cfg_save makes a section survive
 * a restart. The status section is never saved. Any thread may call in.
 */
#ifndef PLATFORM_CFG_CFG_H
#define PLATFORM_CFG_CFG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CONFIG_SECTION_SIP 0
#define CONFIG_SECTION_WEB 1
#define CONFIG_SECTION_PROVISIONING 4
#define CONFIG_SECTION_NETWORK 5
#define CONFIG_SECTION_SYSTEM 9
#define CONFIG_SECTION_STATUS 29

/* 9/45: the daemons' log level. */
#define CONFIG_KEY_LOG_LEVEL 45

/* Daylight-saving rule of a zone. nType 1: weekday rules "M/W/D/H",
 * 0: fixed dates "M/D/H"; szOffset in minutes. */
typedef struct DstInfo {
  int32_t nType;
  char szStart[64];
  char szEnd[64];
  char szOffset[64];
} DstInfo;

/* One entry of the zone list; the caller frees each entry with free(). */
typedef struct TimeZoneEntry {
  int32_t nReserved;
  char szZoneOffset[64]; /* "GMT+8:00" */
  char szZoneName[64];   /* "Asia/Shanghai" */
  struct TimeZoneEntry *pNext;
} TimeZoneEntry;

#ifdef __cplusplus
#define CFG_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define CFG_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
CFG_STATIC_ASSERT(sizeof(DstInfo) == 196, "DstInfo is 196 bytes");
CFG_STATIC_ASSERT(offsetof(TimeZoneEntry, szZoneOffset) == 4, "zone offset at 4");
CFG_STATIC_ASSERT(offsetof(TimeZoneEntry, szZoneName) == 68, "zone name at 68");
CFG_STATIC_ASSERT(sizeof(void *) != 4 || offsetof(TimeZoneEntry, pNext) == 132, "next at 132");
#undef CFG_STATIC_ASSERT

/* Opens the store; returns 0. Calls made before it work all the same. */
int cfg_init(int flags);
/* Closes the store. Safe to call from a signal handler. */
void cfg_finit(void);

/* The stored decimal value, or def when the key holds none or no number. */
int cfg_get_int(int section, int key, int def);
/* Copies the stored text, or def, into buf (NUL-terminated, at most size
 * bytes). Returns 0 when the key holds a value, -1 when def was used. */
int cfg_get_string(int section, int key, char *buf, int size, const char *def);

/* Store at once, visible to every process without a save; 0 or -1. */
int cfg_set_int(int section, int key, int value);
int cfg_set_string(int section, int key, const char *value);

/* Makes the section's values persistent; 0 or -1. The status section is
 * never saved (returns 0). */
int cfg_save(int section);

/* The network interface's name (default "eth0"); 0, or -1 for bad arguments. */
int cfg_get_net_interface(char *buf, int size);

/* The zone list, or NULL when there is none. */
TimeZoneEntry *cfg_get_timezone_list(void);
/* Fills out with the named zone's rule (all zero for a zone without
 * daylight saving); 0, or -1 when the zone is unknown. */
int cfg_get_dst_info_by_timezone(const char *name, DstInfo *out);

/* Sets key=value in [section] of the INI file at path, creating the file
 * when needed; other sections and keys are kept. 0 or -1. */
int cfg_write_ini_file(const char *section, const char *key, const char *value, const char *path);

#ifdef __cplusplus
}
#endif

#endif
