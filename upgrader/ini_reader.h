/* The INI reader of the version file. */
#ifndef UPGRADER_INI_READER_H
#define UPGRADER_INI_READER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INI_FILE_MAX 0x28001 /* bytes of a file held at most */

/* 1 and the trimmed value of key in section (cut to size - 1 characters);
 * 0 when not found, after copying def (when given) into value. */
int ini_get_value(const char *section, const char *key, char *value, size_t size, const char *def,
                  const char *path);

#ifdef __cplusplus
}
#endif

#endif
